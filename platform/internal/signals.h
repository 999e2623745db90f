// Signal handling shared by the platform's pieces, for platform/ only.
// Above all the clean-up before a signal ends the program: the pieces that
// leave state behind (a temporary file, a terminal in raw mode) undo it,
// and the signal then does what it would have done.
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

// True when sig is ignored (as a rule: inherited as ignored).
bool signal_ignored(int sig);

// Installs handler for sig, with every signal held back while it runs and
// interrupted calls restarted.
void catch_signal(int sig, void (*handler)(int));

// Holds the signals back while a critical section runs.
class SignalsHeld {
public:
    // Holds signals back from now on.
    explicit SignalsHeld(std::span<const int> signals);
    // Lets them through again, as they were before.
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};
