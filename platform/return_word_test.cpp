#include "platform/return_word.h"

#include <csignal>

#include <gtest/gtest.h>

#include "platform/dos.h"

TEST(ReturnWord, NamesHowAProgramEnded) {
    struct Case {
        int word;
        bool by_signal;
        int signal;
        int exit_code;
    } cases[] = {
        {0, false, 0, 0},
        {1, false, 0, 1},
        {255, false, 0, 255},
        {DOS_BREAK_WORD, true, SIGINT, 255},
        {0x200 + SIGTERM, true, SIGTERM, 255},
        {0x200 + SIGKILL, true, SIGKILL, 255},
        {0x200, true, 0, 255},  // an end that names no signal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_ended_by_signal(c.word), c.by_signal) << c.word;
        EXPECT_EQ(dos_word_signal(c.word), c.signal) << c.word;
        EXPECT_EQ(dos_word_exit_code(c.word), c.exit_code) << c.word;
    }
}

TEST(ReturnWord, EverySignalComesBack) {
    EXPECT_EQ(dos_signal_word(SIGINT), 0x100);
    EXPECT_EQ(dos_signal_word(SIGTERM), 0x200 + SIGTERM);
    for (int sig = 1; sig < NSIG; ++sig) {
        EXPECT_TRUE(dos_ended_by_signal(dos_signal_word(sig))) << sig;
        EXPECT_EQ(dos_word_signal(dos_signal_word(sig)), sig) << sig;
    }
}

TEST(ReturnWord, InterruptedMeansAnEndingSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) EXPECT_TRUE(dos_interrupted(dos_signal_word(sig))) << sig;
    for (int word : {0, 1, 255, dos_signal_word(SIGKILL), dos_signal_word(SIGSEGV)})
        EXPECT_FALSE(dos_interrupted(word)) << word;
}
