#include "platform/internal/signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every case changes what signals do, so each runs in a fresh copy of the
// test program.
class Signals : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void (*action_of(int sig))(int) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler;
}

bool held(int sig) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

volatile sig_atomic_t caught = 0;
void note(int sig) { caught = sig; }
void default_from_handler(int sig) { take_default_action(sig); }

// Where the callbacks of a stop write, one letter for each.
int trace = -1;
void put(char c) {
    ssize_t ignored = write(trace, &c, 1);
    (void)ignored;
}
void given_back(int) { put('g'); }
void taken_up(int sig) { put(sig == SIGCONT ? 'c' : 't'); }

}  // namespace

// Inside its own handler, where the signal is held, the default action is
// still taken at once.
TEST_F(Signals, DefaultActionFromItsOwnHandlerEndsTheProcess) {
    for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
        EXPECT_EXIT(
            {
                catch_signal(sig, default_from_handler);
                raise(sig);
                std::_Exit(1);
            },
            ::testing::KilledBySignal(sig), "")
            << sig;
    }
}

// A signal whose default is to be ignored goes on, with its handler and the
// signals held as they were.
TEST_F(Signals, DefaultActionThatDoesNotEndLeavesAllAsItWas) {
    EXPECT_EXIT(
        {
            catch_signal(SIGWINCH, note);
            SignalsHeld holding(requested_ending_signals());
            take_default_action(SIGWINCH);
            std::_Exit(action_of(SIGWINCH) == note && caught == 0 && held(SIGTERM) && !held(SIGWINCH) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Signals, ScopeSetsTheActionForItsLifeAndGivesTheOldOneBack) {
    EXPECT_EXIT(
        {
            catch_signal(SIGUSR1, default_from_handler);
            {
                SignalScope ignoring(SIGUSR1, SIG_IGN);
                raise(SIGUSR1);
                if (action_of(SIGUSR1) != SIG_IGN) std::_Exit(1);
            }
            {
                SignalScope catching(SIGUSR1, note);
                // A call it interrupts is not restarted: a wait for input ends.
                struct sigaction current {};
                sigaction(SIGUSR1, nullptr, &current);
                if (current.sa_flags & SA_RESTART) std::_Exit(2);
                raise(SIGUSR1);
                if (caught != SIGUSR1) std::_Exit(3);
            }
            std::_Exit(action_of(SIGUSR1) == default_from_handler ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// Ignored when the scope begins (inherited so), a signal stays ignored, in
// the scope and in a process forked inside it; otherwise the fork has the
// default action.
TEST_F(Signals, IgnoredBeforeTheScopeStaysIgnored) {
    struct Case {
        bool ignored_before;
        bool fork_ends_by_signal;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        EXPECT_EXIT(
            {
                if (c.ignored_before) signal(SIGUSR2, SIG_IGN);
                SignalScope catching(SIGUSR2, note);
                raise(SIGUSR2);
                if (c.ignored_before && (caught != 0 || action_of(SIGUSR2) != SIG_IGN)) std::_Exit(1);
                pid_t child = fork();
                if (child == 0) {
                    catching.default_in_fork();
                    raise(SIGUSR2);
                    _exit(0);
                }
                int status = 0;
                waitpid(child, &status, 0);
                bool by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR2;
                std::_Exit(by_signal == c.fork_ends_by_signal ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << c.ignored_before;
    }
}

// A stop gives back before the process stops and takes up once it goes on;
// a stop that cannot be caught is taken up on the continue.
TEST_F(Signals, StopGivesBackAndContinueTakesUp) {
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own whose parent is in another group of the
        // session: not orphaned, so a stop signal stops it.
        setpgid(0, 0);
        close(link[0]);
        trace = link[1];
        give_back_on_stop(given_back, taken_up);
        raise(SIGTSTP);
        put('|');
        raise(SIGSTOP);
        put('e');
        _exit(0);
    }
    close(link[1]);
    auto read_all = [&](std::size_t count) {
        std::string got;
        char c;
        while (got.size() < count && read(link[0], &c, 1) == 1) got += c;
        return got;
    };
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    EXPECT_EQ(read_all(1), "g");
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(WSTOPSIG(status), SIGSTOP);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Taken up by the stop's handler once continued, then by the continue's.
    EXPECT_EQ(read_all(100), "tc|ce");
    close(link[0]);
}

// A stop signal inherited as ignored stays ignored.
TEST_F(Signals, StopIgnoredOnEntryStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGTSTP, SIG_IGN);
            give_back_on_stop(given_back, taken_up);
            raise(SIGTSTP);
            std::_Exit(action_of(SIGTSTP) == SIG_IGN && action_of(SIGCONT) != SIG_DFL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
