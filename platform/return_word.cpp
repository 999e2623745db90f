#include "platform/return_word.h"

#include <csignal>

namespace {

constexpr int SIGNAL_WORD_BASE = 0x200;

}  // namespace

int dos_signal_word(int sig) { return sig == SIGINT ? DOS_BREAK_WORD : SIGNAL_WORD_BASE + sig; }

bool dos_ended_by_signal(int return_word) { return return_word >= DOS_BREAK_WORD; }

int dos_word_signal(int return_word) {
    if (return_word == DOS_BREAK_WORD) return SIGINT;
    return return_word > SIGNAL_WORD_BASE ? return_word - SIGNAL_WORD_BASE : 0;
}

int dos_word_exit_code(int return_word) { return dos_ended_by_signal(return_word) ? 0xFF : return_word & 0xFF; }
