#include "tests/support/run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using testing_support::base_env;
using testing_support::bin_path;
using testing_support::RunOptions;
using testing_support::RunResult;

namespace {

const std::string PROMPT = "Please enter your name: ";

std::string greeting(const std::string& name) {
    return "Hello " + name + ", welcome to the growing family of TARNEL users.\n";
}

RunResult greet(const std::string& input, const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.env = base_env();
    options.input = input;
    return testing_support::run(bin_path("greet"), args, options);
}

}  // namespace

TEST(Greet, ReadsOneLineInDosTextMode) {
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        std::string out;
    } cases[] = {
        {"a line", "Ada\n", PROMPT + greeting("Ada")},
        {"only the first line", "Ada\nBob\n", PROMPT + greeting("Ada")},
        {"empty line", "\n", PROMPT + greeting("")},
        {"no line end", "Ada", PROMPT + greeting("Ada")},
        {"carriage returns dropped", "A\rda\r\n", PROMPT + greeting("Ada")},
        {"Ctrl-Z ends the input", "Ada\x1A" "Bob\n", PROMPT + greeting("Ada")},
        {"blanks kept", "  Ada Lovelace \n", PROMPT + greeting("  Ada Lovelace ")},
        {"99 characters kept", std::string(150, 'n') + "\nBob\n", PROMPT + greeting(std::string(99, 'n'))},
        {"no input", "", PROMPT + "\n"},
        {"Ctrl-Z at once", "\x1A" "Ada\n", PROMPT + "\n"},
        {"only a carriage return", "\r", PROMPT + "\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult r = greet(c.input);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST(Greet, ArgumentsChangeNothing) {
    RunResult r = greet("Ada\n", {"-x", "Bob", "/?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, PROMPT + greeting("Ada"));
}

TEST(Greet, PromptIsVisibleBeforeTheInputComes) {
    int in_pipe[2], out_pipe[2];
    ASSERT_EQ(pipe(in_pipe), 0);
    ASSERT_EQ(pipe(out_pipe), 0);
    std::string program = bin_path("greet");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[1]);
        close(out_pipe[0]);
        execl(program.c_str(), "greet", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);

    std::string seen;
    char buffer[256];
    while (seen.size() < PROMPT.size()) {
        pollfd fd = {out_pipe[0], POLLIN, 0};
        if (poll(&fd, 1, 10000) <= 0) break;
        ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(seen, PROMPT) << "the prompt must come while greet waits";

    ASSERT_EQ(write(in_pipe[1], "Ada\n", 4), 4);
    close(in_pipe[1]);
    ssize_t got;
    while ((got = read(out_pipe[0], buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<std::size_t>(got));
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(seen, PROMPT + greeting("Ada"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The prompt cannot be shown: a failure, reported, before any input is read.
TEST(Greet, StandardOutputThatCannotBeWrittenIsAFailure) {
    RunOptions options;
    options.env = base_env();
    options.input = "Ada\n";
    options.output_path = "/dev/full";
    RunResult r = testing_support::run(bin_path("greet"), {}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "greet: write error on standard output: No space left on device\n");
}

TEST(Greet, MemoryExhaustionIsReported) {
    if (testing_support::sanitized_build()) GTEST_SKIP() << "sanitizer runtimes need the address space";
    RunOptions options;
    options.env = base_env();
    options.input = "Ada\n";
    RunResult r = testing_support::run_short_of_memory(bin_path("greet"), {}, options);
    if (testing_support::failed_to_load(r)) GTEST_SKIP() << "the loader needs the memory first here";
    EXPECT_EQ(r.err, "greet: not enough memory\n");
    EXPECT_EQ(r.status, 1);
}
