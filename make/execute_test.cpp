#include "make/execute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "make/ends_as_main.h"
#include "make/environment.h"
#include "tests/support/run.h"

namespace {

std::string read_whole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Started under the name "dumper", this test program writes its raw argument
// list and environment to dump.out and ends: a shell script cannot show its
// argv[0] or an entry with an empty name.
const bool dumper_run = [] {
    std::string cmdline = read_whole("/proc/self/cmdline");
    std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (argv0 != "dumper") return false;
    std::ofstream out("dump.out", std::ios::binary);
    out << cmdline << '\n' << read_whole("/proc/self/environ");
    out.close();
    _exit(0);
}();

std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// Rewrites the arguments in place, performing redirections; 0 or -1.
int prepare_arguments(char* args) {
    // The rewritten text is never longer than what it replaces.
    Arguments arguments = split_arguments(args);
    std::memcpy(args, arguments.text.c_str(), arguments.text.size() + 1);
    args[arguments.text.size() + 1] = '\0';
    return redirect_standard_handles(arguments.redirections);
}

// Each test runs in a fresh current directory with the command buffer set up.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        setup_environment(COMMAND_ROOM);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }

    // Rewrites args (which begins behind a program name) in a buffer with
    // room for the two closing null bytes.
    int prepare(const std::string& args, std::string& rewritten) {
        std::vector<char> buffer(args.begin(), args.end());
        buffer.resize(args.size() + 2, '\0');
        int result = prepare_arguments(buffer.data());
        rewritten = buffer.data();
        EXPECT_EQ(buffer[rewritten.size() + 1], '\0');
        return result;
    }

    // The line as run_command finds it, at the start of the command buffer;
    // returns what it wrote on standard output.
    std::string run(const std::string& line) {
        std::strcpy(command_buffer_start(), line.c_str());
        testing::internal::CaptureStdout();
        run_command(command_buffer_start());
        return testing::internal::GetCapturedStdout();
    }

    testing_support::TempDir dir_;
    char old_cwd_[4096];
};

TEST_F(ExecuteTest, RewritesOrdinaryArguments) {
    struct Case {
        const char* args;
        const char* rewritten;
    } cases[] = {
        {"", ""},
        {" a  b\t\tc ", " a b c"},
        {" a>b x<y", " a>b x<y"},
    };
    for (const Case& c : cases) {
        std::string rewritten;
        EXPECT_EQ(prepare(c.args, rewritten), 0);
        restore_standard_handles();
        EXPECT_EQ(rewritten, c.rewritten);
    }
}

TEST_F(ExecuteTest, RedirectsOutput) {
    struct Case {
        const char* what;
        const char* before;  // nullptr: no file
        const char* args;
        const char* file;
        const char* after;
        const char* rewritten;
    } cases[] = {
        {"replace", "old\n", " >out.txt x", "out.txt", "new\n", " x"},
        {"replace, name in the next word", "old\n", " > out.txt", "out.txt", "new\n", ""},
        {"append", "old\n", " >>out.txt", "out.txt", "old\nnew\n", ""},
        {"append, name in the next word", "old\n", " a >> out.txt b", "out.txt", "old\nnew\n", " a b"},
        {"append creates a missing file", nullptr, " >>out.txt", "out.txt", "new\n", ""},
        {"first of each kind only", nullptr, " a >x >y", "x", "new\n", " a >y"},
        {"the DOS view replaces the existing entry", "old\n", " >OUT.TXT", "out.txt", "new\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir fresh;
        ASSERT_EQ(chdir(fresh.path().c_str()), 0);
        if (c.before != nullptr) fresh.write(c.file, c.before);
        std::string rewritten;
        ASSERT_EQ(prepare(c.args, rewritten), 0);
        ssize_t written = write(1, "new\n", 4);
        restore_standard_handles();
        EXPECT_EQ(written, 4);
        EXPECT_EQ(fresh.files().size(), 1u);
        EXPECT_EQ(fresh.read(c.file), c.after);
        EXPECT_EQ(rewritten, c.rewritten);
    }
}

TEST_F(ExecuteTest, RedirectsInput) {
    dir_.write("in.txt", "input\n");
    for (const char* args : {" <in.txt", " < IN.TXT"}) {
        std::string rewritten;
        ASSERT_EQ(prepare(args, rewritten), 0);
        char buffer[16] = {};
        ssize_t n = read(0, buffer, sizeof buffer);
        restore_standard_handles();
        EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "input\n") << args;
        EXPECT_EQ(rewritten, "");
    }
}

TEST_F(ExecuteTest, FailedRedirections) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {" <missing.txt", "input redirection failure\n"},
        {" <", "input redirection failure\n"},
        {" >", "output redirection failure\n"},
        {" >nodir/out.txt", "output redirection failure\n"},
        {" >>nodir/out.txt", "output redirection failure\n"},
    };
    for (const Case& c : cases) {
        std::string rewritten;
        testing::internal::CaptureStderr();
        int result = prepare(c.args, rewritten);
        restore_standard_handles();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.args;
        EXPECT_EQ(result, -1) << c.args;
    }
}

TEST_F(ExecuteTest, PrefixesAndEcho) {
    dir_.write_executable("tool", "#!/bin/sh\necho \"ran $*\"\n");
    struct Case {
        const char* line;
        const char* out;
    } cases[] = {
        {"tool a  b", "    tool a  b\nran a b\n"},
        {"  @tool a", "ran a\n"},
        {"-@tool >x", ""},
        {"@-tool a", "ran a\n"},
        {"@@--tool", "ran \n"},
        {"\t-tool  <x", "    tool  <x\nran \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
    EXPECT_EQ(dir_.read("x"), "ran \n");
}

TEST_F(ExecuteTest, FailuresAndReturnWords) {
    dir_.write_executable("status", "#!/bin/sh\nexit $1\n");
    dir_.write_executable("signal", "#!/bin/sh\nkill -$1 $$\n");
    struct Case {
        const char* line;
        const char* out;
    } cases[] = {
        {"-status 3", "    status 3\nexit code 3\n"}, {"-status 0", "    status 0\n"},
        {"-@signal INT", "exit code 256\n"},          {"-@signal TERM", "exit code 527\n"},
        {"-@signal KILL", "exit code 521\n"},         {"-@status <missing", "exit code -1\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.line), c.out) << c.line;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(ExecuteTest, EndsTheRun) {
    dir_.write_executable("status", "#!/bin/sh\nexit $1\n");
    dir_.write("cc.exe", "not a program\n");
    auto run_line = [](const char* line) {
        ends_as_main([&] {
            std::strcpy(command_buffer_start(), line);
            Verdict verdict = run_command(command_buffer_start());
            if (verdict.next != Next::CONTINUE) end_run(verdict);
        });
    };
    EXPECT_EXIT(run_line("status 3"), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(run_line("-missing"), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(run_line("- @status 0"), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(run_line("ZZNOPE x"), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(run_line(""), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(run_line("-cc >out.txt"), testing::ExitedWithCode(10), "^FATAL error in make: EXEC failure\n$");
}

TEST_F(ExecuteTest, InterpreterGetsTheLine) {
    EXPECT_EQ(run("@echo done  >out.txt"), "");
    EXPECT_EQ(dir_.read("out.txt"), "done\n");
    // A batch file: the interpreter receives the name as written, not the
    // path of the file, and finds no such command.
    dir_.write_executable("zzbatch.bat", "#!/bin/sh\necho batch\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("-@zzbatch a"), "exit code 127\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("zzbatch"), std::string::npos);
}

TEST_F(ExecuteTest, DirectStartGetsArgumentsAndTheCommandEntry) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    ASSERT_EQ(symlink(self, dir_.file("dumper").c_str()), 0);
    // No part of a long argument text is cut on the way.
    std::string longword(300, 'w');
    run("  -@dumper a\t >x  b  <dumper " + longword);
    std::string dump = dir_.read("dump.out");
    std::size_t line_end = dump.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_EQ(split_nul(dump.substr(0, line_end)), (std::vector<std::string>{"dumper", "a", "b", longword}));
    std::vector<std::string> env = split_nul(dump.substr(line_end + 1));
    ASSERT_FALSE(env.empty());
    EXPECT_EQ(env.back(), "=  -@dumper a b " + longword);
}

}  // namespace
