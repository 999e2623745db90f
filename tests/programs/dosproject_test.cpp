// The DOS-era example project (examples/dosproject) builds with this make and
// the system's cc after the rename and the one added rule that its demo and
// docs/dos-projects.md show, and not without them.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/programs/programs.h"
#include "tests/support/run.h"

namespace {

using testing_support::base_env;
using testing_support::bin_path;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string EXAMPLE = EXAMPLES_DIR "/dosproject";
const std::string RENAME =
    "for f in *; do l=$(printf %s \"$f\" | tr A-Z a-z); [ \"$f\" = \"$l\" ] || mv -n -- \"$f\" \"$l\"; done";
// The rule in front of the makefile named.
std::string add_rule(const std::string& makefile) {
    return "(printf '.c.obj:\\n\\tcc -c $(CFLAGS) $*.c -o $@\\n\\n'; cat " + makefile + ") > new && mv new " + makefile;
}
const std::string BUILT =
    "    cc -c -O main.c -o main.obj\n"
    "    cc -c -O util.c -o util.obj\n"
    "    cc -o detab.exe main.obj util.obj\n";

RunResult run_in(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir.path();
    options.env = base_env();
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

TEST(DosProject, DemoBuildsAndRunsTheProgram) {
    TempDir dir;
    RunResult r = run_in(dir, EXAMPLE + "/demo.sh", {BUILD_DIR});
    std::string expected = "$ ls\nMAIN.C\nMAKEFILE\nUTIL.C\nUTIL.H\n"
                           "$ " + RENAME + "\n"
                           "$ " + add_rule("makefile") + "\n"
                           "$ make\n" + BUILT +
                           "$ printf 'a\\tb\\tc\\n12345678\\tx\\n' | ./detab.exe -4\n"
                           "a   b   c\n12345678    x\n";
    // With the DOS command interpreter, make clean deletes what make built.
    if (is_built("doscmd"))
        expected += "$ make clean\n    del *.obj\n    del detab.exe\n$ ls\nmain.c\nmakefile\nutil.c\nutil.h\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(DosProject, EachChangeIsNeeded) {
    struct Case {
        const char* what;
        std::string prepare;
        std::string first_line;  // the first command make runs
    } cases[] = {
        // cc -O main.c finds no main.c beside MAIN.C.
        {"unchanged", "true", "    cc -O main.c\n"},
        // cc -O main.c links main.c alone, without util.c.
        {"renamed only", RENAME, "    cc -O main.c\n"},
        // cc -c main.c finds no main.c, and util.h is not UTIL.H.
        {"rule only", add_rule("MAKEFILE"), "    cc -c -O main.c -o main.obj\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        copy_example(dir);
        ASSERT_EQ(shell(dir, c.prepare).status, 0);
        RunResult r = run_in(dir, bin_path("make"), {});
        EXPECT_EQ(r.out.substr(0, c.first_line.size()), c.first_line);
        EXPECT_NE(r.out.find("exit code 1\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(dir.exists("detab.exe"));
    }
}

TEST(DosProject, TimesInTwoSecondSteps) {
    TempDir dir;
    copy_example(dir);
    ASSERT_EQ(shell(dir, RENAME + " && " + add_rule("makefile")).status, 0);
    const std::time_t sources = 1600000000;
    for (const char* name : {"makefile", "main.c", "util.c", "util.h"}) dir.set_mtime(name, sources);
    ASSERT_EQ(run_in(dir, bin_path("make"), {}).out, BUILT);

    // A link that lands in the same two seconds as the compiles is redone.
    for (const char* name : {"main.obj", "util.obj"}) dir.set_mtime(name, sources + 100);
    dir.set_mtime("detab.exe", sources + 101);
    RunResult same_step = run_in(dir, bin_path("make"), {});
    EXPECT_EQ(same_step.out, "    cc -o detab.exe main.obj util.obj\n");
    EXPECT_EQ(same_step.status, 0);

    dir.set_mtime("detab.exe", sources + 102);
    RunResult later_step = run_in(dir, bin_path("make"), {});
    EXPECT_EQ(later_step.out, "detab   .exe: is up to date.\n");
    EXPECT_EQ(later_step.status, 0);
}
