// Clean-up before a signal ends the program: the platform's pieces that
// leave state behind (a temporary file, a terminal in raw mode) undo it here,
// and the signal then does what it would have done. For platform/ only.
#pragma once

#include <signal.h>

#include <span>

// The catchable signals whose default action ends the process.
std::span<const int> all_ending_signals();

// The four a user sends to end a program: SIGINT, SIGTERM, SIGHUP, SIGQUIT.
std::span<const int> requested_ending_signals();

// When one of signals arrives, cleanup(signal) runs (async-signal-safe code
// only), after the clean-ups registered later; then the signal takes the
// action it had before the first registration, as a rule ending the program.
// A signal ignored when first registered stays ignored.
void clean_up_on(std::span<const int> signals, void (*cleanup)(int));

// Holds the signals back while a critical section runs.
class SignalsHeld {
public:
    explicit SignalsHeld(std::span<const int> signals);
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};
