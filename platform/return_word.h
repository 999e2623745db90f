// Return words: how a started program ended, in one int, as DOS's wait
// service gives it. An exit code is the word itself (0-255); a break
// (SIGINT) is 0x100; another signal N is 0x200 + N.
#pragma once

// The return word of a program ended by a break (SIGINT).
constexpr int DOS_BREAK_WORD = 0x100;

// The return word of a program ended by signal sig.
int dos_signal_word(int sig);

// True when a return word tells of a program ended by a signal, a break
// included, rather than by an exit.
bool dos_ended_by_signal(int return_word);

// The signal that ended the program (SIGINT for a break), or 0 when it
// exited.
int dos_word_signal(int return_word);

// The exit code a return word gives a caller that keeps only 8 bits: the
// program's own, or 255 when a signal ended it (ERRORLEVEL after a break).
int dos_word_exit_code(int return_word);
