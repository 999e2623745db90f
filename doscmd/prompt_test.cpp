// The interactive prompt on a pseudo-terminal: line editing comes from the
// editing library, the prompt and the commands from doscmd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

// doscmd with a terminal of its own; what it writes is collected as it
// comes, and waited for with a generous deadline.
class Terminal {
public:
    explicit Terminal(const std::string& cwd) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        std::string slave = ptsname(master_);
        std::string program = testing_support::bin_path("doscmd");
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int fd = open(slave.c_str(), O_RDWR);
            if (fd < 0 || chdir(cwd.c_str()) != 0) _exit(126);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            char* argv[] = {const_cast<char*>("doscmd"), nullptr};
            char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("HOME=/tmp"),
                            const_cast<char*>("TERM=dumb"), const_cast<char*>("LANG=C"), nullptr};
            execve(program.c_str(), argv, envp);
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // True once text has appeared behind what earlier waits consumed.
    bool wait_for(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            std::size_t at = seen_.find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    int status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& seen() const { return seen_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    std::string seen_;
    std::size_t consumed_ = 0;
};

TEST(Prompt, RunsCommandsShowsTheDirectoryAndExits) {
    testing_support::TempDir work;
    work.mkdir("sub");
    std::string shown = "C:" + std::filesystem::canonical(work.path()).string();
    std::replace(shown.begin(), shown.end(), '/', '\\');

    Terminal t(work.path());
    ASSERT_TRUE(t.wait_for(shown + ">")) << t.seen();
    t.type("echo hello\r");
    ASSERT_TRUE(t.wait_for("hello\r\n")) << t.seen();
    t.type("cd sub\r");
    ASSERT_TRUE(t.wait_for(shown + "\\sub>")) << t.seen();
    t.type("fail\r");
    ASSERT_TRUE(t.wait_for("Bad command or file name")) << t.seen();
    t.type("exit\r");
    EXPECT_EQ(t.status(), 1) << "the status of the last command";
}

}  // namespace
