#include "platform/dos.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

using testing_support::TempDir;

extern char** environ;

namespace {

// Runs body with standard output sent to path, then restores it, the way
// make redirects a command.
template <typename Body>
void with_stdout_to(const std::string& path, Body body) {
    int saved = dos_duplicate(1);
    ASSERT_GE(saved, 0);
    int fd = dos_create(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dos_force_duplicate(fd, 1), 0);
    dos_close(fd);
    body();
    ASSERT_EQ(dos_force_duplicate(saved, 1), 0);
    dos_close(saved);
}

std::vector<std::string> sh(const std::string& script) { return {"sh", "-c", script}; }

}  // namespace

TEST(DosHandles, LowestFreeHandleAndDosNames) {
    TempDir dir;
    dir.write("Main.C", "int main;");
    dir.mkdir("sub");
    int a = dos_open_read(dir.file("main.c"));
    int b = dos_open_read(dir.file("MAIN.C"));
    ASSERT_GE(a, 0);
    EXPECT_EQ(b, a + 1);
    dos_close(a);
    int c = dos_open_read(dir.file("Main.C"));
    EXPECT_EQ(c, a);
    char text[16] = {};
    EXPECT_EQ(dos_read(c, text, sizeof text), 9);
    EXPECT_STREQ(text, "int main;");
    dos_close(b);
    dos_close(c);

    EXPECT_EQ(dos_open_read(dir.file("missing.c")), -1);
    EXPECT_EQ(dos_open_read(dir.file("sub")), -1);
    EXPECT_EQ(dos_open_write(dir.file("missing.c")), -1);
    EXPECT_TRUE(dos_file_readable(dir.file("MAIN.C")));
    EXPECT_FALSE(dos_file_readable(dir.file("sub")));
    EXPECT_FALSE(dos_file_readable(dir.file("missing.c")));
}

TEST(DosHandles, CreateReplacesTheDosNamedFileAndSeekEndAppends) {
    TempDir dir;
    dir.write("Out.Txt", "old contents");
    int fd = dos_create(dir.file("OUT.TXT"));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new\n", 4), 4);
    dos_close(fd);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"Out.Txt"});
    EXPECT_EQ(dir.read("Out.Txt"), "new\n");

    fd = dos_open_write(dir.file("out.txt"));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dos_seek_end(fd), 0);
    ASSERT_EQ(write(fd, "more\n", 5), 5);
    dos_close(fd);
    EXPECT_EQ(dir.read("Out.Txt"), "new\nmore\n");

    fd = dos_create(dir.file("fresh.txt"));
    ASSERT_GE(fd, 0);
    dos_close(fd);
    EXPECT_TRUE(dir.exists("fresh.txt"));
}

TEST(DosHandles, DuplicateIsKeptFromChildrenForcedDuplicateIsNot) {
    TempDir dir;
    int saved = -1;
    with_stdout_to(dir.file("fds.txt"), [&] {
        saved = dos_duplicate(0);
        ASSERT_GE(saved, 0);
        EXPECT_EQ(fcntl(saved, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        EXPECT_EQ(fcntl(1, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(dos_exec("/bin/sh", sh("echo out; ls /proc/$$/fd"), {}), 0);
    });
    std::string listing = dir.read("fds.txt");
    EXPECT_EQ(listing.substr(0, 4), "out\n");
    EXPECT_EQ(listing.find("\n" + std::to_string(saved) + "\n"), std::string::npos) << listing;
    dos_close(saved);
}

TEST(DosExec, ReturnWords) {
    struct Case {
        const char* script;
        int word;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -INT $$", 0x100},
        {"kill -TERM $$", 0x200 + SIGTERM},
        {"kill -KILL $$", 0x200 + SIGKILL},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_exec("/bin/sh", sh(c.script), {}), c.word) << c.script;
}

TEST(DosExec, ArgumentsAndEnvironmentPassAsGiven) {
    TempDir dir;
    with_stdout_to(dir.file("out"), [] {
        EXPECT_EQ(dos_exec("/bin/sh", {"CC", "-c", "tr '\\0' '|' </proc/$$/cmdline; echo"}, {}), 0);
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "=cc  -c main.c"};
        EXPECT_EQ(dos_exec("/usr/bin/env", {"env"}, env), 0);
    });
    EXPECT_EQ(dir.read("out"),
              "CC|-c|tr '\\0' '|' </proc/$$/cmdline; echo|\n"
              "PATH=/usr/bin:/bin\n=cc  -c main.c\n");
}

TEST(DosExec, RefusalsAndShellScriptsWithoutInterpreterLine) {
    TempDir dir;
    dir.write("plain", "echo not executable\n");
    dir.write_executable("Script", "echo script \"$1\" \"$2\"\nexit 6\n");
    dir.mkdir("bin");
    chmod(dir.file("bin").c_str(), 0755);
    EXPECT_EQ(dos_exec(dir.file("missing"), {"missing"}, {}), -1);
    EXPECT_EQ(dos_exec(dir.file("plain"), {"plain"}, {}), -1);
    EXPECT_EQ(dos_exec(dir.file("bin"), {"bin"}, {}), -1);

    with_stdout_to(dir.file("out"), [&] { EXPECT_EQ(dos_exec(dir.file("SCRIPT"), {"script", "a b", "c"}, {}), 6); });
    EXPECT_EQ(dir.read("out"), "script a b c\n");

    EXPECT_TRUE(dos_is_program_file(dir.file("script")));
    EXPECT_FALSE(dos_is_program_file(dir.file("plain")));
    EXPECT_FALSE(dos_is_program_file(dir.file("bin")));
    EXPECT_FALSE(dos_is_program_file(dir.file("missing")));
}

TEST(DosExec, OutputBufferedBeforeTheStartComesFirst) {
    TempDir dir;
    with_stdout_to(dir.file("out"), [] {
        std::printf("before ");
        EXPECT_EQ(dos_exec("/bin/sh", sh("echo child"), {}), 0);
        std::printf("after\n");
        std::fflush(stdout);
    });
    EXPECT_EQ(dir.read("out"), "before child\nafter\n");
}

TEST(DosSystem, SwitchCharacter) { EXPECT_EQ(dos_switch_character(), '-'); }

// The tests below change the start-up environment or signal dispositions,
// so each runs in a freshly started copy of the test program.
class DosStartup : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int environment_cut_check() {
    static char a[] = "PATH=/bin", b[] = "COMSPEC=/bin/sh", c[] = "=make -f x", d[] = "AFTER=1";
    static char* entries[] = {a, b, c, d, nullptr};
    environ = entries;
    const auto& env = dos_environment();
    bool ok = env == std::vector<std::string>{"PATH=/bin", "COMSPEC=/bin/sh"} && dos_getenv("PATH") == "/bin" &&
              !dos_getenv("AFTER") && !dos_getenv("PAT") && !dos_getenv("");
    return ok ? 0 : 1;
}

TEST_F(DosStartup, EnvironmentEndsAtTheFirstEqualsEntry) {
    EXPECT_EXIT(std::_Exit(environment_cut_check()), ::testing::ExitedWithCode(0), "");
}

TEST_F(DosStartup, InterpreterIsComspecElseDoscmdBesideElseBinSh) {
    TempDir dir;
    std::string comspec = dir.file("shell");
    dir.write_executable("shell", "#!/bin/sh\n[ \"$1\" = -c ] || exit 9\nexit 42\n");
    EXPECT_EXIT(
        {
            setenv("COMSPEC", comspec.c_str(), 1);
            std::_Exit(dos_run_interpreter("exit 3"));
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(
        {
            unsetenv("COMSPEC");
            setenv("MARK", "seen", 1);
            // The interpreter gets the start-up environment.
            std::_Exit(dos_run_interpreter("[ \"$MARK\" = seen ] && exit 7"));
        },
        ::testing::ExitedWithCode(7), "");
    // No doscmd stands beside the test program, so an empty COMSPEC leaves /bin/sh.
    EXPECT_EXIT(
        {
            setenv("COMSPEC", "", 1);
            std::_Exit(dos_interpreter() == "/bin/sh" ? dos_run_interpreter("exit 6") : 1);
        },
        ::testing::ExitedWithCode(6), "");
    EXPECT_EXIT(
        {
            setenv("COMSPEC", "/nonexistent/shell", 1);
            std::_Exit(dos_run_interpreter("exit 0") == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DosStartup, BreakEndsAtOnceWithoutFlushing) {
    EXPECT_EXIT(
        {
            dos_catch_break();
            std::printf("buffered, never written");
            raise(SIGINT);
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(255), "");
}

int break_during_child() {
    dos_catch_break();
    // The parent's break while the child runs does not end it; the child's
    // own break shows in its return word.
    if (dos_exec("/bin/sh", sh("kill -INT $PPID; sleep 0.1; exit 4"), {}) != 4) return 1;
    if (dos_exec("/bin/sh", sh("kill -INT $$"), {}) != 0x100) return 2;
    raise(SIGINT);
    return 3;
}

TEST_F(DosStartup, BreakGoesToTheChildWhileItRuns) {
    EXPECT_EXIT(std::_Exit(break_during_child()), ::testing::ExitedWithCode(255), "");
    // Ignored, as a background job inherits it: ignored for the child too.
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_IGN);
            std::_Exit(dos_exec("/bin/sh", sh("kill -INT $$; exit 5"), {}) == 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A break while a pipeline runs is its stages': this process survives it
// and has its break handler back afterwards. Inherited as ignored, the break
// stays ignored, for the stages too.
int break_during_pipeline() {
    dos_catch_break();
    int word = dos_pipeline(2, [](std::size_t i) {
        if (i == 0) {
            kill(getppid(), SIGINT);
            return 3;
        }
        raise(SIGINT);
        return 4;
    });
    if (word != 0x100) return 1;
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    return after.sa_handler != SIG_IGN && after.sa_handler != SIG_DFL ? 7 : 2;
}

TEST_F(DosStartup, PipelineLeavesTheBreakToItsStages) {
    EXPECT_EXIT(std::_Exit(break_during_pipeline()), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_IGN);
            int word = dos_pipeline(1, [](std::size_t) {
                raise(SIGINT);
                return 4;
            });
            struct sigaction after {};
            sigaction(SIGINT, nullptr, &after);
            std::_Exit(word == 4 && after.sa_handler == SIG_IGN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
