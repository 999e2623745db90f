// Signal handling shared by the platform's pieces, for platform/ only: the
// one place that sets what a signal does. Other sources keep their handlers
// (async-signal-safe code) and the state those read, and ask here.
//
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

// The signals that stop the process from the terminal (SIGTSTP, SIGTTIN,
// SIGTTOU) and SIGCONT: to hold while what give_back_on_stop's callbacks
// touch changes.
std::span<const int> stop_and_continue_signals();

// When one of signals arrives, cleanup(signal) runs (async-signal-safe code
// only), after the clean-ups registered later; then the signal takes the
// action it had before the first registration, as a rule ending the program.
// A signal ignored when first registered stays ignored.
void clean_up_on(std::span<const int> signals, void (*cleanup)(int));

// When a stop signal arrives, give_back(signal) runs, then the process stops;
// once it is continued, take_up(signal) runs. take_up(SIGCONT) runs as well
// on every SIGCONT, so that a stop by SIGSTOP, which cannot be caught, is
// taken up again too. Both are async-signal-safe code. Stop signals ignored
// (as inherited) stay ignored. One pair for the process: a second call
// replaces the first.
void give_back_on_stop(void (*give_back)(int), void (*take_up)(int));

// True when sig is ignored (as a rule: inherited as ignored).
bool signal_ignored(int sig);

// Installs handler for sig, with every signal held back while it runs and
// interrupted calls restarted.
void catch_signal(int sig, void (*handler)(int));

// Gives sig its default action.
void default_signal(int sig);

// sig takes its default action now, also from inside a handler of sig: the
// process ends, or stops until it is continued. Where it goes on (continued,
// or a signal whose default is to be ignored), sig's action and the signals
// held are as they were. Async-signal-safe.
void take_default_action(int sig);

// For as long as it lives, sig is caught by handler, without restarting
// the calls it interrupts, or ignored with SIG_IGN; a signal ignored when it
// begins stays ignored. Then sig has its action of before again.
class SignalScope {
public:
    // Sets sig to handler (or SIG_IGN) from now on.
    SignalScope(int sig, void (*handler)(int));
    // Gives sig back the action it had.
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

    // In a process forked inside the scope: sig at its default action, or
    // ignored when it was ignored before the scope. Async-signal-safe.
    void default_in_fork() const;

private:
    int sig_;
    bool ignored_before_;
    struct sigaction saved_ {};
};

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
