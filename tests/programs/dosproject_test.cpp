// The DOS-era example project (examples/dosproject) builds unchanged with
// this make, doscc and the system's cc once the build's dosbin directory is
// in front of PATH, and not with the system's cc alone.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/programs/programs.h"
#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string EXAMPLE = EXAMPLES_DIR "/dosproject";
const std::string DOSBIN = BUILD_DIR "/dosbin";
const std::string BUILT =
    "    cc -O main.c\n"
    "    obj main.o main.obj\n"
    "    cc -O util.c\n"
    "    obj util.o util.obj\n"
    "    cc -o detab.exe main.obj util.obj\n";

// doscc keeps what it learns of the compiler in a cache of its own here.
RunResult run_in(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                 const std::string& path = DOSBIN + ":/usr/local/bin:/usr/bin:/bin") {
    RunOptions options;
    options.cwd = dir.path();
    options.env = {"PATH=" + path, "HOME=" + dir.path(), "XDG_CACHE_HOME=" + dir.file(".cache"), "LANG=C"};
    options.timeout_seconds = 120;
    return testing_support::run(program, args, options);
}

RunResult shell(const TempDir& dir, const std::string& line) { return run_in(dir, "/bin/sh", {"-c", line}); }

// The project's files as they came from DOS, in dir.
void copy_example(const TempDir& dir) {
    RunResult r = shell(dir, "cp '" + EXAMPLE + "'/[A-Z]* .");
    ASSERT_EQ(r.status, 0) << r.err;
}

}  // namespace

TEST(DosProject, DemoBuildsAndRunsTheProgramUnchanged) {
    TempDir dir;
    RunResult r = run_in(dir, EXAMPLE + "/demo.sh", {BUILD_DIR});
    // clang-format off
    std::string expected = "$ ls\nMAIN.C\nMAKEFILE\nUTIL.C\nUTIL.H\n"
                           "$ make\n" + BUILT +
                           "$ printf 'a\\tb\\tc\\n12345678\\tx\\n' | ./detab.exe -4\n"
                           "a   b   c\n12345678    x\n"
                           "$ make clean\n    del *.obj\n    del detab.exe\n"
                           "$ ls\nMAIN.C\nMAKEFILE\nUTIL.C\nUTIL.H\n";
    // clang-format on
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The files as shipped, byte for byte; with the system's cc alone the
// built-in .c.obj rule links main.c by itself, and finds no obj.
TEST(DosProject, TheSystemsCcAloneDoesNotBuildIt) {
    TempDir dir;
    copy_example(dir);
    RunResult unchanged = shell(dir, "cmp MAKEFILE '" + EXAMPLE + "/MAKEFILE' && cmp MAIN.C '" + EXAMPLE + "/MAIN.C'");
    ASSERT_EQ(unchanged.status, 0) << unchanged.out;
    RunResult r = run_in(dir, BUILD_DIR "/bin/make", {}, "/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(r.out.substr(0, 16), "    cc -O main.c");
    EXPECT_NE(r.out.find("exit code 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("detab.exe"));
}

TEST(DosProject, TimesInTwoSecondSteps) {
    TempDir dir;
    copy_example(dir);
    const std::time_t sources = 1600000000;
    for (const char* name : {"MAKEFILE", "MAIN.C", "UTIL.C", "UTIL.H"}) dir.set_mtime(name, sources);
    ASSERT_EQ(run_in(dir, DOSBIN + "/make", {}).out, BUILT);
    // The objects of the built-in rule: main.o became main.obj.
    EXPECT_FALSE(dir.exists("main.o"));

    // A link that lands in the same two seconds as the compiles is redone.
    for (const char* name : {"main.obj", "util.obj"}) dir.set_mtime(name, sources + 100);
    dir.set_mtime("detab.exe", sources + 101);
    RunResult same_step = run_in(dir, DOSBIN + "/make", {});
    EXPECT_EQ(same_step.out, "    cc -o detab.exe main.obj util.obj\n");
    EXPECT_EQ(same_step.status, 0);

    dir.set_mtime("detab.exe", sources + 102);
    RunResult later_step = run_in(dir, DOSBIN + "/make", {});
    EXPECT_EQ(later_step.out, "detab   .exe: is up to date.\n");
    EXPECT_EQ(later_step.status, 0);
}
