#include "platform/internal/signals.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int MAX_CLEANUPS = 4;

struct Registration {
    bool installed = false;
    bool ignored = false;
    struct sigaction original {};
    void (*cleanups[MAX_CLEANUPS])(int) = {};
    int count = 0;
};

Registration registrations[NSIG];

void run_cleanups(int sig) {
    Registration& r = registrations[sig];
    for (int i = r.count - 1; i >= 0; --i) r.cleanups[i](sig);
    // The action of before, which may be a handler (the break's), so not
    // take_default_action. Blocked while this handler runs: the signal is
    // taken on return.
    sigaction(sig, &r.original, nullptr);
    raise(sig);
}

const std::vector<int>& ending_signals() {
    static const std::vector<int> list = [] {
        std::vector<int> l = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
        l.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
        l.push_back(SIGIO);
#endif
#ifdef SIGPWR
        l.push_back(SIGPWR);
#endif
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) l.push_back(sig);
        return l;
    }();
    return list;
}

constexpr int STOP_AND_CONTINUE[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

void (*volatile stop_give_back)(int) = nullptr;
void (*volatile stop_take_up)(int) = nullptr;

// A stop gives back what give_back_on_stop was told of for as long as the
// process is stopped; the process stops only once that is done.
void catch_stop(int sig) {
    int saved_errno = errno;
    stop_give_back(sig);
    // Continued here (or not stopped at all, in an orphaned process group).
    take_default_action(sig);
    stop_take_up(sig);
    errno = saved_errno;
}

void catch_continue(int sig) {
    int saved_errno = errno;
    stop_take_up(sig);
    errno = saved_errno;
}

}  // namespace

std::span<const int> all_ending_signals() { return ending_signals(); }

std::span<const int> requested_ending_signals() {
    static const int list[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    return list;
}

std::span<const int> stop_and_continue_signals() { return STOP_AND_CONTINUE; }

void clean_up_on(std::span<const int> signals, void (*cleanup)(int)) {
    for (int sig : signals) {
        if (sig <= 0 || sig >= NSIG) continue;
        Registration& r = registrations[sig];
        if (!r.installed) {
            r.installed = true;
            sigaction(sig, nullptr, &r.original);
            r.ignored = r.original.sa_handler == SIG_IGN;
            if (!r.ignored) catch_signal(sig, run_cleanups);
        }
        if (!r.ignored && r.count < MAX_CLEANUPS) r.cleanups[r.count++] = cleanup;
    }
}

void give_back_on_stop(void (*give_back)(int), void (*take_up)(int)) {
    {
        SignalsHeld held(STOP_AND_CONTINUE);
        stop_give_back = give_back;
        stop_take_up = take_up;
    }
    for (int sig : STOP_AND_CONTINUE)
        if (!signal_ignored(sig)) catch_signal(sig, sig == SIGCONT ? catch_continue : catch_stop);
}

bool signal_ignored(int sig) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void catch_signal(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

void default_signal(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void take_default_action(int sig) {
    struct sigaction action {
    }, saved{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &saved);
    // Held while its own handler runs: let through for the raise alone.
    sigset_t only, held;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, &held);
    raise(sig);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    sigaction(sig, &saved, nullptr);
}

SignalScope::SignalScope(int sig, void (*handler)(int)) : sig_(sig) {
    sigaction(sig, nullptr, &saved_);
    ignored_before_ = saved_.sa_handler == SIG_IGN;
    if (ignored_before_) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

SignalScope::~SignalScope() {
    if (!ignored_before_) sigaction(sig_, &saved_, nullptr);
}

void SignalScope::default_in_fork() const {
    if (!ignored_before_) default_signal(sig_);
}

SignalsHeld::SignalsHeld(std::span<const int> signals) {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : signals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
