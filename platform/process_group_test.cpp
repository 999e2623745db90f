#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "platform/process_group.h"
#include "tests/support/run.h"

using testing_support::TempDir;

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What fn writes, run in a child process; fn's return is the child's status.
std::string in_child(int (*fn)(int out)) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        _exit(fn(pipe_ends[1]));
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

void put(int out, const std::string& text) {
    EXPECT_EQ(write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

}  // namespace

// A group of its own, as a shell gives a command line: its number, its
// leader's start time (the 22nd field of the leader's stat, the name
// holding no blank here) and the boot.
TEST(ProcessGroup, IsTheGroupItsLeaderAndTheBoot) {
    std::string seen = in_child([](int out) {
        setpgid(0, 0);
        std::optional<std::string> group = dos_process_group();
        std::istringstream fields(file_text("/proc/self/stat"));
        std::vector<std::string> field;
        for (std::string f; fields >> f;) field.push_back(f);
        std::string boot = file_text("/proc/sys/kernel/random/boot_id");
        if (!boot.empty() && boot.back() == '\n') boot.pop_back();
        put(out, group.value_or("none") + "\n" + std::to_string(getpid()) + ":" + field.at(21) + ":" + boot + "\n");
        return 0;
    });
    std::istringstream lines(seen);
    std::string group, expected;
    std::getline(lines, group);
    std::getline(lines, expected);
    EXPECT_EQ(group, expected);
    EXPECT_NE(expected.find(':'), std::string::npos);
    // This process's group is another one.
    EXPECT_NE(dos_process_group().value_or("none"), group);
}

// A second holder waits for the first to let go. (The second is forked
// before the first takes the lock, so that it holds no copy of the lock's
// handle.)
TEST(FileLock, HoldersTakeTurns) {
    static TempDir dir;
    static const std::string lock_path = dir.file("cache.lock");
    std::string order = in_child([](int out) {
        int go[2];
        if (pipe(go) != 0) return 1;
        pid_t second = fork();
        if (second == 0) {
            char c;
            close(go[1]);
            if (read(go[0], &c, 1) != 1) _exit(1);
            FileLock lock(lock_path);
            put(out, lock.held() ? "second\n" : "not held\n");
            _exit(0);
        }
        close(go[0]);
        auto first = std::make_unique<FileLock>(lock_path);
        if (!first->held()) return 1;
        put(go[1], "g");
        usleep(200 * 1000);
        put(out, "first lets go\n");
        first.reset();
        int status = 0;
        waitpid(second, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    });
    EXPECT_EQ(order, "first lets go\nsecond\n");
    EXPECT_TRUE(dir.exists("cache.lock"));
}
