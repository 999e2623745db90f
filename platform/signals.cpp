#include "platform/internal/signals.h"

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
    sigaction(sig, &r.original, nullptr);
    // Blocked while this handler runs: the signal is taken on return.
    raise(sig);
}

const std::vector<int>& ending_signals() {
    static const std::vector<int> list = [] {
        std::vector<int> l = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGSYS};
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

}  // namespace

std::span<const int> all_ending_signals() { return ending_signals(); }

std::span<const int> requested_ending_signals() {
    static const int list[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    return list;
}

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

SignalsHeld::SignalsHeld(std::span<const int> signals) {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : signals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
