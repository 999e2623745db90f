// make end to end: the built program in a fresh directory, with fake tools on
// PATH that log their arguments.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

// Fixed stamps make every age comparison repeatable. The exact value matters as well: OLD is 13
// September 2020, 12:26:40 UTC, which the directory listing expected in MakeInterpreter shows as
// 9-13-20 12:26p. Changing it means changing that text.
constexpr std::time_t OLD = 1600000000;  // sources
// The gap leaves room for steps such as NEW + 10 and NEW + 20, so a chain of targets can have
// strictly rising times. Equal times are a case of their own, since a target as old as its source
// is rebuilt.
constexpr std::time_t NEW = OLD + 1000;  // things built from them

// One file of a case. The default text lets the rows give just a name and a time, as most cases
// depend on age and not on content.
struct File {
    std::string name;
    std::time_t mtime;
    std::string text = "x\n";
};

// A work directory for make and, apart from it, a bin directory of fake
// tools: cc and ln log their arguments, fail logs and exits with its first
// argument, show prints its arguments and copies its input.
class MakeRun {
public:
    MakeRun() {
        const std::string log = tools_.file("log");
        const std::string logger =
            "n=${0##*/}; { printf %s \"$n\"; for a; do printf ' [%s]' \"$a\"; done; echo; } >>" + log + "\n";
        for (const char* name : {"cc", "ln"})
            tools_.write_executable(std::string("bin/") + name, "#!/bin/sh\n" + logger);
        tools_.write_executable("bin/fail", "#!/bin/sh\n" + logger + "exit \"$1\"\n");
        tools_.write_executable("bin/show", "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$*\"\ncat\n");
        tools_.write_executable("bin/interp", "#!/bin/sh\n" + logger);
    }

    const TempDir& work() const { return work_; }
    const TempDir& tools() const { return tools_; }
    std::string bin() const { return tools_.file("bin"); }

    // Writes the files into the work directory with their given times. Call it before make(),
    // which compares those times.
    void add(const std::vector<File>& files) const {
        for (const File& f : files) work_.write(f.name, f.text, f.mtime);
    }

    // The short form for tests that need no special run options. It puts the extra entries into
    // options.env and leaves the rest to make_with, so both ways of starting make share one
    // environment.
    RunResult make(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) const {
        RunOptions options;
        options.env = extra_env;
        return make_with(options, args);
    }

    // options.env holds the entries beyond the usual ones.
    RunResult make_with(RunOptions options, const std::vector<std::string>& args) const {
        // The caller's cwd is overwritten: make looks for its makefile and targets in the
        // directory it is started in, and here that is the work directory.
        options.cwd = work_.path();
        // The caller's entries are taken out first because the next line replaces options.env as a
        // whole. They go back in after the usual three, an order the environment dump in
        // MakeCommandEntry relies on.
        std::vector<std::string> extra = std::move(options.env);
        // PATH names the fakes' directory and nothing else, so a real cc or ln of the system
        // cannot be started in place of a fake.
        options.env = {"PATH=" + bin(), "HOME=/tmp", "LANG=C"};
        options.env.insert(options.env.end(), extra.begin(), extra.end());
        return testing_support::run(testing_support::bin_path("make"), args, options, "make");
    }

    // The log comes into being with the first logged command. Treating a missing log as empty text
    // lets a case that expects no command compare with "" like any other.
    std::string log() const { return tools_.exists("log") ? tools_.read("log") : ""; }

private:
    TempDir work_;
    TempDir tools_;
};

// One row of the table below, filled by position, so a new member belongs at the end, with a
// default as log has, or the rows must change. A row that leaves log out states that no fake that
// logs was run.
struct Case {
    const char* name;
    const char* makefile;  // written as "makefile"; null for none
    std::vector<std::string> args;
    std::vector<File> files;
    std::string out;
    std::string err;
    int status;
    std::string log = "";
};

const char* const TYPICAL = "prog.exe: main.o\n\tcc main.o -o prog.exe\n";
const char* const DIAMOND =
    "top: left right\n\tcc top\n"
    "left: base.h\n\tcc left\n"
    "right: base.h\n\tcc right\n"
    "base.h: base.in\n\tcc base\n";
const std::vector<File> DIAMOND_FRESH = {
    {"base.in", OLD}, {"base.h", NEW}, {"left", NEW + 10}, {"right", NEW + 10}, {"top", NEW + 20}};
const std::vector<File> DIAMOND_STALE = {
    {"base.in", NEW}, {"base.h", OLD}, {"left", NEW + 10}, {"right", NEW + 10}, {"top", NEW + 20}};

// Fills a command line with equal targets to probe the limit on names: 51 are accepted and 52 are
// refused. With 51, the first makes t and the other 50 report it as up to date, hence the
// repeat(50, ...) in that row.
std::vector<std::string> names(int count, const std::string& name) {
    return std::vector<std::string>(static_cast<std::size_t>(count), name);
}

std::string repeat(int count, const std::string& text) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

// clang-format off
const Case CASES[] = {
    // The typical request: inference gives main.o the rule from c to o.
    {"typical", TYPICAL, {}, {{"main.c", OLD}},
     "    cc  main.c -o main.o\n    cc main.o -o prog.exe\n", "", 0,
     "cc [main.c] [-o] [main.o]\ncc [main.o] [-o] [prog.exe]\n"},
    {"first_target_up_to_date", TYPICAL, {}, {{"main.c", OLD}, {"main.o", NEW}, {"prog.exe", NEW + 10}},
     "prog    .exe: is up to date.\n", "", 0},
    {"named_target_as_typed", TYPICAL, {"PROG.EXE", "main.o"}, {{"main.c", OLD}, {"main.o", NEW}, {"prog.exe", NEW + 10}},
     "PROG.EXE: is up to date.\nmain.o: is up to date.\n", "", 0},
    {"equal_stamps_rebuild", TYPICAL, {}, {{"main.c", OLD}, {"main.o", OLD}, {"prog.exe", NEW}},
     "    cc  main.c -o main.o\n    cc main.o -o prog.exe\n", "", 0,
     "cc [main.c] [-o] [main.o]\ncc [main.o] [-o] [prog.exe]\n"},
    {"force_all", TYPICAL, {"-A"}, {{"main.c", OLD}, {"main.o", NEW}, {"prog.exe", NEW + 10}},
     "    cc  main.c -o main.o\n    cc main.o -o prog.exe\n", "", 0,
     "cc [main.c] [-o] [main.o]\ncc [main.o] [-o] [prog.exe]\n"},
    {"no_execute_lists", "t: main.o\n\t@cc $*  \\$(X)\n", {"-n"}, {{"main.c", OLD}},
     "cc  main.c -o main.o\n@cc t  $(X)\n", "", 0},
    {"no_makefile_named_after_nf", "t:\n\tcc wrong\n", {"-nf", "build.mk"}, {{"build.mk", OLD, "t:\n\tcc right\n"}},
     "cc right\n", "", 0},
    {"no_makefile_named_after_fn", "t:\n\tcc wrong\n", {"-fn", "build.mk"}, {{"build.mk", OLD, "t:\n\tcc right\n"}},
     "cc right\n", "", 0},
    {"two_f_letters_take_two_arguments", nullptr, {"-ff", "a.mk", "b.mk", "-n"},
     {{"a.mk", OLD, "t:\n\tcc a\n"}, {"b.mk", OLD, "t:\n\tcc b\n"}}, "cc b\n", "", 0},
    {"plus_arguments_ignored", "t:\n\tcc t\n", {"+foo"}, {}, "    cc t\n", "", 0, "cc [t]\n"},
    {"bad_option_fails", TYPICAL, {"-nx", "prog.exe"}, {{"main.c", OLD}}, "bad option : x\n", "", 2},
    {"bad_option_before_makefile", nullptr, {"-q"}, {}, "bad option : q\n", "", 2},
    {"first_command_line_macro_stands", "CFLAGS = -O2\nt:\n\tcc $(CFLAGS)\n", {"CFLAGS=-O", "-n", "CFLAGS=-g"}, {},
     "cc -O\n", "", 0},
    {"macro_values_and_empty_name", "A = makefile\nt:\n\tcc $(A) $() [$(E)]\n", {"A==b", "=x", "E=", "-n"}, {},
     "cc =b x []\n", "", 0},
    {"only_macros", "X = 1\n.c.o:\n\tcc $*\n", {}, {}, "Nothing to make.\n", "", 0},
    {"unknown_target_after_made_ones", "a:\n\tcc a\n", {"a", "nosuch.c", "a"}, {}, "    cc a\n",
     "FATAL error in make: Don't know how to make: nosuch.c\n", 10, "cc [a]\n"},
    {"syntax_error_counted", "t:\n\tcc t\n\n  echo done\n", {}, {}, "    cc t\n1 errors, make aborting!\n",
     "Error in make: syntax error\n", 2, "cc [t]\n"},
    {"cannot_open_named_makefile", nullptr, {"-f", "nosuch.mk"}, {}, "", "FATAL error in make: Can't open nosuch.mk!\n", 10},
    {"cannot_open_default_makefile", nullptr, {}, {}, "", "FATAL error in make: Can't open MAKEFILE.!\n", 10},
    {"f_as_last_argument", "t:\n\tcc t\n", {"-f"}, {}, "", "FATAL error in make: No makefile name after -f\n", 10},
    {"fifty_one_targets", "t:\n\tcc t\n", names(51, "t"), {}, "    cc t\n" + repeat(50, "t: is up to date.\n"), "", 0,
     "cc [t]\n"},
    {"target_with_directory_found_on_disk", "t:\n\tcc t\n", {"sub/x.c", "sub/none.c"}, {{"sub/x.c", OLD}},
     "sub/x.c: is up to date.\n", "FATAL error in make: Don't know how to make: sub/none.c\n", 10},
    {"fifty_two_targets", nullptr, names(52, "t"), {}, "", "FATAL error in make: Too many command line names\n", 10},
    // Target update.
    {"dont_know_how_to_make", "t: lost.h\n\tcc t\n", {}, {}, "",
     "FATAL error in make: Don't know how to make: lost    .h  \n", 10},
    {"missing_parenthesis_after_first_line", "t:\n\tcc one\n\tcc $(X\n", {}, {}, "    cc one\n",
     "FATAL error in make: missing ')' in commands\n", 10, "cc [one]\n"},
    {"undefined_macro_counted_line_runs", "t:\n\tcc $Q x\n", {}, {}, "    cc  x\n1 errors, make aborting!\n",
     "Error in make: undefined macro: Q\n", 2, "cc [x]\n"},
    {"line_too_long", "t:\n\tcc one\n\tcc $(W)\n", {"W=" + std::string(5000, 'w')}, {}, "    cc one\n",
     "FATAL error in make: Line too long!\n", 10, "cc [one]\n"},
    {"cycle", "a: b\n\tcc a\nb: a\n\tcc b\n", {}, {}, "", "STACK OVERFLOW, INCREASE STACK SIZE\n", 100},
    {"cycle_after_commands", "a: c b\n\tcc a\nb: a\n\tcc b\nc:\n\tcc c\n", {}, {}, "    cc c\n",
     "STACK OVERFLOW, INCREASE STACK SIZE\n", 100, "cc [c]\n"},
    {"self_dependency", "a: a\n\tcc a\n", {"-n"}, {}, "", "STACK OVERFLOW, INCREASE STACK SIZE\n", 100},
    {"target_without_commands_counts_as_made", "all: x.o\nx.o: x.c\n\tcc x.o\n", {"all", "x.o", "all"},
     {{"x.c", OLD}, {"x.o", NEW}}, "x.o: is up to date.\nall: is up to date.\n", "", 0},
    {"shared_command_text", "a.o b.o:\n\tcc $* $@\n", {"b.o", "a.o"}, {}, "    cc b b.o\n    cc a a.o\n", "", 0,
     "cc [b] [b.o]\ncc [a] [a.o]\n"},
    // Items reached along several paths.
    {"diamond_up_to_date", DIAMOND, {"top", "left", "top"}, DIAMOND_FRESH,
     "top: is up to date.\nleft: is up to date.\ntop: is up to date.\n", "", 0},
    {"diamond_stale_once", DIAMOND, {"top", "right", "top"}, DIAMOND_STALE,
     "    cc base\n    cc left\n    cc right\n    cc top\n", "", 0,
     "cc [base]\ncc [left]\ncc [right]\ncc [top]\n"},
    {"diamond_forced_once", DIAMOND, {"-a", "left", "top", "top"}, DIAMOND_FRESH,
     "    cc base\n    cc left\n    cc right\n    cc top\n", "", 0,
     "cc [base]\ncc [left]\ncc [right]\ncc [top]\n"},
    {"made_without_newer_dependency_reports_again", "t: a.c\n\tcc t\n", {"t", "t"}, {{"a.c", OLD}},
     "    cc t\nt: is up to date.\n", "", 0, "cc [t]\n"},
    // Command execution.
    {"failing_command_stops", "t:\n\tfail 3\n\tcc after\n", {}, {}, "    fail 3\nexit code 3\n", "", 1, "fail [3]\n"},
    {"ignored_failure_goes_on", "t:\n\t-@fail 3\n\t@-cc after\n", {}, {}, "exit code 3\n", "", 0,
     "fail [3]\ncc [after]\n"},
    {"blank_between_prefixes", "t:\n\t- @cc x\n", {}, {}, "     @cc x\ncommand not found\n", "", 2},
    {"command_not_found_despite_dash", "t:\n\t-nosuch x\n\tcc after\n", {}, {}, "    nosuch x\ncommand not found\n", "", 2},
    {"upper_case_builtin_not_found", "t:\n\tECHO done\n", {}, {}, "    ECHO done\ncommand not found\n", "", 2},
    {"empty_command_line", "t:\n\t\n", {}, {}, "    \ncommand not found\n", "", 2},
    {"directory_name_not_searched", "t:\n\tsub/cc x\n", {}, {}, "    sub/cc x\ncommand not found\n", "", 2},
    {"builtin_through_interpreter", "t:\n\t@echo done\n", {}, {}, "done\n", "", 0},
    {"output_order_through_pipe", "t:\n\techo one\n\tshow two\n\techo three\n", {}, {},
     "    echo one\none\n    show two\ntwo\n    echo three\nthree\n", "", 0},
    {"input_redirection_failure_ignored", "t:\n\t-cc <nosuch.txt\n\tcc after\n", {}, {},
     "    cc <nosuch.txt\nexit code -1\n    cc after\n", "input redirection failure\n", 0, "cc [after]\n"},
    {"input_redirection_failure", "t:\n\tcc < nosuch.txt\n\tcc after\n", {}, {},
     "    cc < nosuch.txt\nexit code -1\n", "input redirection failure\n", 1},
    {"output_redirection_failure", "t:\n\tcc >nodir/x.txt\n", {}, {},
     "    cc >nodir/x.txt\nexit code -1\n", "output redirection failure\n", 1},
    // The worked example of the makefile grammar, run to the end.
    {"worked_example",
     "# sample\nCFLAGS = -O\nOBJS = main.o util.o\n.c.o:\n\tcc -c $(CFLAGS) $*.c\nprog.exe: $(OBJS)\n"
     "\tln -o $@ $(OBJS) $(LIBS)\n\nutil.o: defs.h\n  echo done\n",
     {}, {{"main.c", OLD}, {"util.c", OLD}, {"defs.h", OLD}},
     "    cc -c -O main.c\n    cc -c -O util.c\n    ln -o prog.exe main.o util.o -lc\n1 errors, make aborting!\n",
     "Error in make: syntax error\n", 2,
     "cc [-c] [-O] [main.c]\ncc [-c] [-O] [util.c]\nln [-o] [prog.exe] [main.o] [util.o] [-lc]\n"},
    {"worked_example_up_to_date_util",
     "# sample\nCFLAGS = -O\nOBJS = main.o util.o\n.c.o:\n\tcc -c $(CFLAGS) $*.c\nprog.exe: $(OBJS)\n"
     "\tln -o $@ $(OBJS) $(LIBS)\n\nutil.o: defs.h\n",
     {"CFLAGS=-g"}, {{"main.c", OLD}, {"util.c", OLD}, {"defs.h", OLD}, {"util.o", NEW}, {"prog.exe", NEW + 10}},
     "    cc -c -g main.c\n    ln -o prog.exe main.o util.o -lc\n", "", 0,
     "cc [-c] [-g] [main.c]\nln [-o] [prog.exe] [main.o] [util.o] [-lc]\n"},
};
// clang-format on

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MakeCases : public ::testing::TestWithParam<Case> {};

// Every row gets a MakeRun of its own, so no file, stamp or log line of one row can affect
// another, and rows can run alone or in any order.
TEST_P(MakeCases, Run) {
    const Case& c = GetParam();
    MakeRun run;
    // A null makefile leaves the directory without one, which the rows about a makefile that
    // cannot be opened and the rows with -f names depend on. The makefile has the time OLD like
    // the sources.
    if (c.makefile) run.work().write("makefile", c.makefile, OLD);
    run.add(c.files);
    RunResult r = run.make(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // The echoed text shows what make claims to run; the log shows what was started and how the
    // line was split into arguments. Both are compared, since either could be right while the
    // other is wrong.
    EXPECT_EQ(run.log(), c.log);
}

// The row's name becomes the end of the test's name, as in Table/MakeCases.Run/typical. GoogleTest
// requires these names to be unique and to consist of letters, digits and underscores, so a new
// row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, MakeCases, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MakeRedirection, ReplaceAppendInputAndSecondRedirectionAsArgument) {
    MakeRun run;
    run.work().write("makefile",
                     "t:\n\tshow a >out.txt\n\tshow b >>out.txt\n\tshow c >> new.txt\n"
                     "\tshow d <in.txt >x.txt >y\n\tshow e\n",
                     OLD);
    run.work().write("out.txt", "old contents\n", OLD);
    run.work().write("in.txt", "input\n", OLD);
    RunResult r = run.make({});
    EXPECT_EQ(r.out,
              "    show a >out.txt\n    show b >>out.txt\n    show c >> new.txt\n"
              "    show d <in.txt >x.txt >y\n    show e\ne\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.work().read("out.txt"), "a\nb\n");
    EXPECT_EQ(run.work().read("new.txt"), "c\n");
    EXPECT_EQ(run.work().read("x.txt"), "d >y\ninput\n");
    EXPECT_FALSE(run.work().exists("y"));
}

// A file that has no end to move to (a pipe, a terminal) is appended to as
// it stands: here make's own standard error, a pipe.
TEST(MakeRedirection, AppendToAPipe) {
    MakeRun run;
    run.work().write("makefile", "t:\n\tshow a >>/dev/stderr\n", OLD);
    RunResult r = run.make({});
    EXPECT_EQ(r.out, "    show a >>/dev/stderr\n");
    // Seeking on a pipe fails, so an append that insisted on reaching the end first would report a
    // redirection failure here in place of the tool's line.
    EXPECT_EQ(r.err, "a\n");
    EXPECT_EQ(r.status, 0);
}

// Descriptors are used as DOS uses handles: the makefile takes one, and a
// redirection needs one free descriptor, for the saved standard handle.
TEST(MakeRedirection, DescriptorsAsDosHandles) {
    if (testing_support::sanitized_build()) GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
    // With 0, 1 and 2 in use, a limit of 3 leaves nothing for the makefile. A limit of 4 leaves
    // descriptor 3, which the makefile still holds while commands run, so the handle cannot be
    // saved. A limit of 5 adds descriptor 4 for the saved handle, and the redirected file has to
    // be opened without a further one.
    struct LimitCase {
        const char* name;
        int limit;  // 0, 1 and 2 are open
        const char* makefile;
        std::string out;
        std::string err;
        int status;
        const char* written;  // out.txt afterwards, or null
    } cases[] = {
        {"none_for_the_makefile", 3, "t:\n\tsay a >out.txt\n", "", "FATAL error in make: Can't open MAKEFILE.!\n", 10,
         nullptr},
        {"none_for_the_saved_handle", 4, "t:\n\tsay a >out.txt\n", "    say a >out.txt\n",
         "FATAL error in make: Cannot dup fd for redirect.\n", 10, nullptr},
        {"one_is_enough", 5, "t:\n\tsay a >out.txt\n\tsay b >>out.txt\n\tcat <in.txt\n",
         "    say a >out.txt\n    say b >>out.txt\n    cat <in.txt\ninput\n", "", 0, "a\nb\n"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRun run;
        // Links to real programs replace the script fakes, since a shell needs descriptors of its
        // own to read a script and may not get them under so low a limit. The name is say and not
        // echo because make hands echo to the interpreter and would not start it directly.
        ASSERT_EQ(symlink("/bin/echo", (run.bin() + "/say").c_str()), 0);
        ASSERT_EQ(symlink("/bin/cat", (run.bin() + "/cat").c_str()), 0);
        run.work().write("makefile", c.makefile, OLD);
        run.work().write("in.txt", "input\n", OLD);
        RunOptions options;
        options.descriptor_limit = c.limit;
        RunResult r = run.make_with(options, {});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        // A null written demands that out.txt does not exist, so the failure must come before the
        // output file is created and not leave an empty one behind.
        if (c.written) {
            EXPECT_EQ(run.work().read("out.txt"), c.written);
        } else {
            EXPECT_FALSE(run.work().exists("out.txt"));
        }
    }
}

// Which file a program name starts: each fake names itself in the log.
TEST(MakeProgramSearch, Order) {
    struct SearchCase {
        const char* name;
        std::vector<std::string> work_files;  // executables in the work directory
        std::vector<std::string> path_files;  // executables in the bin directory on PATH
        const char* command;
        const char* log;
    };
    const SearchCase cases[] = {
        {"current_directory_first", {"tool.exe"}, {"tool.com"}, "tool x", "tool.exe [x]\n"},
        {"com_before_exe", {}, {"tool.exe", "tool.com"}, "tool x", "tool.com [x]\n"},
        {"exe_before_bat", {}, {"tool.bat", "tool.exe"}, "tool x", "tool.exe [x]\n"},
        {"dos_extensions_before_plain_program", {}, {"tool", "tool.exe"}, "tool x", "tool.exe [x]\n"},
        {"plain_program_file", {}, {"tool"}, "tool x", "tool [x]\n"},
        {"extension_as_written", {"tool.exe"}, {"tool.com"}, "tool.exe x", "tool.exe [x]\n"},
        {"batch_file_through_interpreter", {}, {"tool.bat"}, "tool x", "interp [-c] [tool x]\n"},
        {"builtin_even_with_a_file", {"copy.com"}, {}, "copy a b", "interp [-c] [copy a b]\n"},
        {"relative_path_name", {"sub/tool"}, {"tool"}, "sub/tool x", "tool [x]\n"},
        {"no_dos_shape_no_match", {"tool.exe.orig"}, {"tool"}, "tool x", "tool [x]\n"},
        {"long_name_exactly", {"toolongname"}, {}, "toolongname x", "toolongname [x]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRun run;
        const std::string log = run.tools().file("log");
        const std::string script =
            "#!/bin/sh\n{ printf %s \"${0##*/}\"; for a; do printf ' [%s]' \"$a\"; done; echo; } >>" + log + "\n";
        for (const auto& f : c.work_files) run.work().write_executable(f, script);
        for (const auto& f : c.path_files) run.tools().write_executable("bin/" + f, script);
        run.work().write("makefile", std::string("t:\n\t@") + c.command + "\n", OLD);
        RunResult r = run.make({}, {"COMSPEC=" + run.bin() + "/interp"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(run.log(), c.log);
    }
}

// The search remembers the programs it found, but a command may change what
// a later command's name finds: a program created in the current directory
// or in an earlier PATH directory is found, one that has lost its execute
// permission or is gone is not started. The directories are old enough that
// the remembered answer would stand if nothing were checked.
TEST(MakeProgramSearch, SeesWhatAnEarlierCommandChanged) {
    struct ChangeCase {
        const char* name;
        const char* change;  // a shell script run as a command between two runs of mytool
        const char* log;
    };
    const ChangeCase cases[] = {
        {"created_in_the_current_directory", "cp \"$T/a.tmpl\" mytool", "b 1\nhere 2\nhere 3\n"},
        {"created_in_an_earlier_path_directory", "cp \"$T/a.tmpl\" \"$T/a/mytool\"", "b 1\nhere 2\nhere 3\n"},
        {"created_as_exe_in_the_same_directory", "cp \"$T/a.tmpl\" \"$T/b/MYTOOL.EXE\"", "b 1\nhere 2\nhere 3\n"},
        {"lost_its_execute_permission", "chmod -x \"$T/b/mytool\"", "b 1\nc 2\nc 3\n"},
        {"removed", "rm \"$T/b/mytool\"", "b 1\nc 2\nc 3\n"},
        {"unchanged", "true", "b 1\nb 2\nb 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string t = root.path();
        auto logger = [&](const std::string& who) { return "#!/bin/sh\necho " + who + " \"$1\" >>" + t + "/log\n"; };
        root.write("a.tmpl", logger("here"));
        root.mkdir("a");
        root.write_executable("b/mytool", logger("b"));
        root.write_executable("c/mytool", logger("c"));
        root.write_executable("t/change",
                              std::string("#!/bin/sh\nT=") + t + "\n" + c.change +
                                  " && chmod +x \"$T/a/mytool\" mytool \"$T/b/MYTOOL.EXE\" 2>/dev/null; exit 0\n");
        root.write("work/makefile", "all:\n\t@mytool 1\n\t@change\n\t@mytool 2\n\t@mytool 3\n");
        for (const char* d : {"a", "b", "c", "t", "work"}) root.set_mtime(d, OLD);
        RunOptions options;
        options.cwd = root.file("work");
        options.env = {"PATH=" + t + "/a:" + t + "/b:" + t + "/c:" + t + "/t:/usr/bin:/bin", "HOME=/tmp", "LANG=C"};
        RunResult r = testing_support::run(testing_support::bin_path("make"), {}, options, "make");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(root.read("log"), c.log);
    }
}

// Starts that can fail: a program file that cannot be started is the fatal
// "EXEC failure", "-" or not; an interpreter that cannot be started is a
// line that did not start; an empty COMSPEC names no program, so the
// default interpreter serves.
TEST(MakeProgramSearch, StartsThatFail) {
    // clang-format off
    struct Case {
        const char* name;
        const char* line;
        std::vector<std::string> env;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"program_that_cannot_be_started_is_exec_failure", "-tool x", {}, "    tool x\n",
         "FATAL error in make: EXEC failure\n", 10},
        {"interpreter_that_cannot_be_started", "echo one", {"COMSPEC=/nonexistent/sh"}, "    echo one\nexit code -1\n",
         "", 1},
        {"empty_comspec_counts_as_unset", "echo one", {"COMSPEC="}, "    echo one\none\n", "", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRun run;
        run.work().write("tool.exe", "not a program\n", OLD);
        chmod(run.work().file("tool.exe").c_str(), 0644);
        run.work().write("makefile", std::string("t:\n\t") + c.line + "\n", OLD);
        RunResult r = run.make({}, c.env);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// A program started directly finds the whole expanded line as the last
// entry of its environment, an entry with an empty name.
TEST(MakeCommandEntry, DirectlyStartedProgramSeesTheCommandLine) {
    MakeRun run;
    const std::string source = run.tools().file("envdump.c");
    // A compiled program reads the environment array itself. A shell script would not do, as a
    // shell rebuilds the environment for its children and may drop an entry with an empty name.
    run.tools().write("envdump.c",
                      "#include <stdio.h>\nextern char **environ;\n"
                      "int main(void) { for (char **e = environ; *e; ++e) printf(\"<%s>\\n\", *e); return 0; }\n");
    // std::system uses the test's own environment, not the narrow one given to make, so the
    // system's compiler is found here and not the fake cc.
    const std::string compile = "cc -o " + run.bin() + "/envdump " + source + " 2>&1";
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "no C compiler";

    const std::string long_word(300, 'w');
    // The spacing is deliberate: the entry must hold the words joined by single blanks, with the @
    // kept and the redirection removed, even though it stands before the last word. The 300
    // letters of W show that a long line is not cut.
    run.work().write("makefile", "t:\n\t@envdump  one\ttwo >env.txt $(W)\n\t@envdump > env2.txt\n", OLD);
    RunResult r = run.make({"W=" + long_word});
    ASSERT_EQ(r.status, 0) << r.err;
    // The comparison is exact, so make may neither add, drop nor reorder entries: the three usual
    // ones from make_with come first and the command entry is last.
    const std::string expected_head = "<PATH=" + run.bin() + ">\n<HOME=/tmp>\n<LANG=C>\n";
    EXPECT_EQ(run.work().read("env.txt"), expected_head + "<=@envdump one two " + long_word + ">\n");
    EXPECT_EQ(run.work().read("env2.txt"), expected_head + "<=@envdump>\n");

    // An entry of that kind inherited from a parent is not passed on.
    RunResult again = run.make({"-a", "W=x"}, {"=other program", "LATE=1"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string seen = run.work().read("env.txt");
    EXPECT_EQ(seen.find("<=other"), std::string::npos) << seen;
    EXPECT_NE(seen.find("<=@envdump one two x>\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - std::string("<=@envdump one two x>\n").size()), "<=@envdump one two x>\n");
}

TEST(MakeCommandEntry, InterpreterGetsNoCommandEntry) {
    MakeRun run;
    // env is named by its full path because PATH holds nothing but the fakes. The script ignores
    // its arguments, so the command line itself is not run, and its environment is what remains to
    // inspect.
    run.tools().write_executable("bin/envsh", "#!/bin/sh\n/usr/bin/env > " + run.tools().file("env.txt") + "\n");
    run.work().write("makefile", "t:\n\t@echo hi\n", OLD);
    RunResult r = run.make({}, {"COMSPEC=" + run.bin() + "/envsh"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string seen = run.tools().read("env.txt");
    // Shows that the environment really was captured. Without this check the next one would also
    // pass on an empty file.
    EXPECT_NE(seen.find("COMSPEC="), std::string::npos);
    EXPECT_EQ(seen.find("\n="), std::string::npos) << seen;
}

// Without COMSPEC, the DOS commands of a makefile and its batch files run
// through doscmd, the interpreter beside make: results as on DOS.
TEST(MakeInterpreter, DosCommandsAndBatchFilesRunAsOnDos) {
    MakeRun run;
    run.add({{"a.obj", OLD},
             {"B.OBJ", OLD},
             {"a.c", OLD, "1\n"},
             {"b.c", OLD, "2\n"},
             {"notes.txt", OLD,
              "notes\r\n\x1a"
              "hidden"}});
    run.work().mkdir("empty");
    run.work().write("build.bat",
                     "@echo off\r\necho args %1 %2\r\nfail 3\r\nif errorlevel 3 goto failed\r\necho not reached\r\n"
                     ":failed\r\necho failed with %errorlevel% 3\r\n",
                     OLD);
    run.work().write("makefile",
                     "all:\n\tdel *.obj\n\tmkdir out\n\tcopy *.c out\n\tren *.c *.bak\n\ttype notes.txt\n"
                     "\tdir out\\*.c\n\techo built >out\\log.txt\n\trmdir empty\n\tbuild.bat one two\n",
                     OLD);
    RunResult r = run.make({}, {"TZ=UTC"});
    std::string shown = "C:" + std::filesystem::canonical(run.work().path()).string() + "/out";
    std::replace(shown.begin(), shown.end(), '/', '\\');
    // clang-format off
    EXPECT_EQ(std::regex_replace(r.out, std::regex("File\\(s\\) +[0-9]+ bytes free"), "File(s) N bytes free"),
              "    del *.obj\n    mkdir out\n    copy *.c out\na.c\nb.c\n        2 File(s) copied\n"
              "    ren *.c *.bak\n    type notes.txt\nnotes\r\n    dir out\\*.c\n\n Volume in drive C has no label\n"
              " Directory of  " + shown + "\n\n"
              "a        c          2   9-13-20  12:26p\nb        c          2   9-13-20  12:26p\n"
              "        2 File(s) N bytes free\n    echo built >out\\log.txt\n    rmdir empty\n"
              "    build.bat one two\nargs one two\nfailed with  3\n");
    // clang-format on
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.work().files(),
              (std::vector<std::string>{"a.bak", "b.bak", "build.bat", "makefile", "notes.txt", "out"}));
    EXPECT_EQ(run.work().read("out/log.txt"), "built\n");
    EXPECT_EQ(run.work().read("out/b.c"), "2\n");
    EXPECT_EQ(run.log(), "fail [3]\n");
}

// A drive in a name stands for the directory in DOSDRIVE_X, for make's own
// view of the files as for the commands' interpreter.
TEST(MakeInterpreter, MappedDrivesNameDirectories) {
    MakeRun run;
    run.tools().write("dos/in.txt", "x", OLD);
    // The dependency is read by make and the command by the interpreter, one with a backslash
    // after the drive and one without. Both must lead to the same file in the mapped directory.
    run.work().write("makefile", "all: d:\\in.txt\n\t@type d:in.txt\n", OLD);
    RunResult mapped = run.make({}, {"DOSDRIVE_D=" + run.tools().file("dos")});
    EXPECT_EQ(mapped.out, "x");
    EXPECT_EQ(mapped.status, 0);
    RunResult unmapped = run.make({});
    // Without the mapping the dependency cannot be found. The message pads the name to eight
    // characters, so "in" is followed by six blanks, and leaves out the drive.
    EXPECT_EQ(unmapped.err, "FATAL error in make: Don't know how to make: in      .txt\n");
    EXPECT_EQ(unmapped.status, 10);
}

// COMSPEC empty counts as unset; without doscmd beside make, /bin/sh runs
// the lines (and ';' separates two commands).
TEST(MakeInterpreter, DoscmdBesideMakeElseBinSh) {
    MakeRun run;
    run.work().write("makefile", "t:\n\t@echo a;echo b\n", OLD);
    RunResult beside = run.make({}, {"COMSPEC="});
    EXPECT_EQ(beside.out, "a;echo b\n");
    EXPECT_EQ(beside.status, 0);

    TempDir alone;
    std::filesystem::copy_file(testing_support::bin_path("make"), alone.file("make"));
    chmod(alone.file("make").c_str(), 0755);
    RunOptions options;
    options.cwd = run.work().path();
    options.env = {"PATH=" + run.bin(), "HOME=/tmp", "LANG=C"};
    RunResult sh = testing_support::run(alone.file("make"), {}, options, "make");
    EXPECT_EQ(sh.out, "a\nb\n");
    EXPECT_EQ(sh.status, 0);
}

#ifdef PROJECT_DEMO
// The README's main job: the example project built with the system's C
// compiler, its batch file run and its DOS clean target.
TEST(ProjectDemo, BuildsChecksAndCleans) {
    if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
    RunOptions options;
    options.env = testing_support::base_env();
    options.timeout_seconds = 120;
    RunResult r = testing_support::run("/bin/bash", {PROJECT_DEMO, std::string(BIN_DIR) + "/.."}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string tail =
        " total\nheader: count.h\n$ make clean\n    del *.o\n    del wcount\n$ ls\n"
        "check.bat\ncount.c\ncount.h\nmain.c\nmakefile\n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_NE(r.out.find("$ make check\n    check.bat main.c count.c\n"), std::string::npos) << r.out;
}
#endif

// The break request. make runs in a process group of its own, as under a
// shell's job control, so that a break can reach make alone or, as from the
// terminal, make and its child together.
class BreakRun {
public:
    // Keeps a reference and no copy, so the MakeRun must outlive this object. The tests declare it
    // first for that reason.
    explicit BreakRun(const MakeRun& run) : run_(run) {}

    // Starts make and returns while it runs, so the test can send signals meanwhile. The 20
    // seconds are shorter than the 30 the sleeping fakes take, so a command that outlives its
    // signal cannot pass for one that ended in time.
    void start(const std::vector<std::string>& args, const std::vector<int>& ignored_signals = {}) {
        RunOptions options;
        options.cwd = run_.work().path();
        options.env = {"PATH=" + run_.bin(), "HOME=/tmp", "LANG=C"};
        options.timeout_seconds = 20;
        options.ignored_signals = ignored_signals;
        // group_ is empty until this point. finish, out, err and pid all read it without a check,
        // so start has to come before them.
        group_.emplace(testing_support::bin_path("make"), args, options, "make");
    }

    // Waits for make's end: its exit status, or 128 + signal number.
    int finish() { return group_->finish(); }

    std::string out() const { return group_->out(); }
    std::string err() const { return group_->err(); }
    pid_t pid() const { return group_->pid(); }

private:
    const MakeRun& run_;
    std::optional<testing_support::GroupRun> group_;
};

// The writing end of a makefile that is a FIFO: opening it succeeds once
// make has opened the makefile. -1 when it never does.
int makefile_writer(const std::string& fifo) {
    int writer = -1;
    // Up to 2000 tries 10 milliseconds apart, so about 20 seconds before giving up; a quick make
    // costs just a few of them.
    for (int i = 0; i < 2000 && writer < 0; ++i) {
        // A non-blocking open of a FIFO for writing fails as long as nobody has it open for
        // reading, so success proves that make has reached its makefile. The caller owns the
        // descriptor, and while it stays open make sees no end of file.
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return writer;
}

// Polls for about 20 seconds and returns false if the file never appears. The fakes create the
// file once they are running, so a signal sent after this returns true finds a command in
// progress.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A break from the terminal while a command runs ends the command, whose
// return word says so; make itself goes on by the failure policy.
TEST(MakeBreak, WhileACommandRunsTheCommandEndsAndMakeReportsIt) {
    struct BreakCase {
        const char* prefix;
        std::string out;
        int status;
        std::string log;
    };
    // A command ended by a break gives the return word 256, that is 1 in the high byte and 0 in
    // the low one, as DOS reports an end by Ctrl-C. Without a dash this stops the run with 1; with
    // it the next command still runs and the status is 0.
    const BreakCase cases[] = {
        {"", "    wait\nexit code 256\n", 1, ""},
        {"-", "    wait\nexit code 256\n    cc after\n", 0, "cc [after]\n"},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.prefix);
        MakeRun run;
        const std::string started = run.tools().file("started");
        // exec turns the shell into sleep, so a single process receives the signal and no child of
        // the script is left over. sleep has its full path because PATH leads to the fakes.
        run.tools().write_executable("bin/wait", "#!/bin/sh\n: >" + started + "\nexec /bin/sleep 30\n");
        run.work().write("makefile", std::string("t:\n\t") + c.prefix + "wait\n\tcc after\n", OLD);
        BreakRun make(run);
        make.start({});
        ASSERT_TRUE(wait_for_file(started));
        // The negative number addresses the whole process group, make and its command, as a break
        // typed at a terminal does.
        kill(-make.pid(), SIGINT);
        EXPECT_EQ(make.finish(), c.status);
        EXPECT_EQ(make.out(), c.out);
        EXPECT_EQ(make.err(), "");
        EXPECT_EQ(run.log(), c.log);
    }
}

// A break that reaches make alone while a command runs is not make's: the
// command goes on, and so does the run.
TEST(MakeBreak, MakeAloneIgnoresABreakWhileACommandRuns) {
    MakeRun run;
    const std::string started = run.tools().file("started"), go = run.tools().file("go");
    run.tools().write_executable(
        "bin/wait", "#!/bin/sh\n: >" + started + "\nwhile [ ! -e " + go + " ]; do /bin/sleep 0.01; done\n");
    run.work().write("makefile", "t:\n\twait\n\tcc after\n", OLD);
    BreakRun make(run);
    make.start({});
    ASSERT_TRUE(wait_for_file(started));
    kill(make.pid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.tools().write("go", "");
    EXPECT_EQ(make.finish(), 0);
    EXPECT_EQ(make.out(), "    wait\n    cc after\n");
    EXPECT_EQ(run.log(), "cc [after]\n");
}

// A break while make itself works (here: reading its makefile) ends it at
// once with status 255 and no message.
TEST(MakeBreak, WhileMakeWorksEndsWithStatus255) {
    MakeRun run;
    const std::string fifo = run.work().file("makefile");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    BreakRun make(run);
    make.start({});
    int writer = makefile_writer(fifo);
    ASSERT_GE(writer, 0);
    // One line without closing the FIFO: make has read something and now waits for more, so the
    // break meets it at work and not before its start or after its end.
    ASSERT_EQ(write(writer, "t:\n", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(make.pid(), SIGINT);
    // 255 is an exit status that make chose itself. Death by the signal would show as 128 + 2 =
    // 130.
    EXPECT_EQ(make.finish(), 255);
    // Closed after make has ended, because an earlier close would give make the end of its
    // makefile and let it go on to make t.
    close(writer);
    EXPECT_EQ(make.out(), "");
    EXPECT_EQ(make.err(), "");
}

// Inherited signal state: SIGCHLD ignored does not break waiting for
// commands; SIGINT ignored (a background job) stays ignored for make and for
// the commands it runs.
TEST(MakeSignals, SigchldIgnoredOnEntryDoesNotBreakWaiting) {
    MakeRun run;
    run.work().write("makefile", "t:\n\tcc one\n\techo two\n", OLD);
    RunOptions options;
    // An ignored signal stays ignored across exec. With SIGCHLD ignored the system discards the
    // status of ended children, and a wait for them fails, so make has to put the default back
    // before it starts commands. One program started directly and one interpreter line check both
    // ways.
    options.ignored_signals = {SIGCHLD};
    RunResult r = run.make_with(options, {});
    EXPECT_EQ(r.out, "    cc one\n    echo two\ntwo\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.log(), "cc [one]\n");
}

TEST(MakeSignals, SigintIgnoredOnEntryStaysIgnored) {
    MakeRun run;
    // The script sends SIGINT to itself. It reaches its last line just when the ignored state was
    // handed down to it, so "survived" is the proof.
    run.tools().write_executable("bin/survive", "#!/bin/sh\nkill -INT $$\necho survived\n");
    const std::string fifo = run.work().file("makefile");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    BreakRun make(run);
    make.start({}, {SIGINT});
    int writer = makefile_writer(fifo);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "t:\n", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(make.pid(), SIGINT);  // while make reads its makefile
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The command arrives after the signal was sent, so it can be read and run just by a make that
    // survived it. Closing the FIFO next supplies the end of file that lets make begin.
    ASSERT_EQ(write(writer, "\tsurvive\n", 9), 9);
    close(writer);
    EXPECT_EQ(make.finish(), 0);
    EXPECT_EQ(make.out(), "    survive\nsurvived\n");
    EXPECT_EQ(make.err(), "");
}

// While make works itself (here: reading its makefile), the signals it
// passes on to commands act as they always do.
TEST(MakeSignals, WhileMakeWorksSignalsActAsUsual) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        MakeRun run;
        const std::string fifo = run.work().file("makefile");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        BreakRun make(run);
        make.start({});
        int writer = makefile_writer(fifo);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "t:\n", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(make.pid(), sig);
        // finish adds 128 for an end by signal, so make must die by the signal itself. SIGTERM,
        // number 15, gives 143.
        EXPECT_EQ(make.finish(), 128 + sig);
        close(writer);
        EXPECT_EQ(make.out(), "");
        EXPECT_EQ(make.err(), "");
    }
}

// An interrupted command leaves no half-made target: a target it created
// or changed is deleted, and so is one that an earlier command of the
// target created or changed; one that none of them touched stays. SIGTERM, SIGHUP and SIGQUIT sent to make alone
// reach the command, and make then ends by the same signal, leaving nothing
// running. All of it with -j as without.
TEST(MakeSignals, InterruptedTargetIsDeletedAndSignalsArePassedOn) {
    struct SignalCase {
        const char* name;
        const char* tool;    // writes t.o ("mk") or not ("wait")
        bool target_exists;  // t.o present (old) before the run
        int sig;
        bool to_group;  // as from the terminal: make and the command
        std::string out;
        std::string err;
        int status;
        bool target_left;
        const char* first = nullptr;  // a command of the target before the tool's
    } cases[] = {
        {"break_deletes_a_created_target", "mk", false, SIGINT, true, "    mk t.o\nexit code 256\n",
         "make: t.o deleted\n", 1, false},
        {"break_deletes_a_changed_target", "mk", true, SIGINT, true, "    mk t.o\nexit code 256\n",
         "make: t.o deleted\n", 1, false},
        {"break_keeps_an_untouched_target", "wait", true, SIGINT, true, "    wait t.o\nexit code 256\n", "", 1, true},
        {"sigterm_passed_on", "mk", false, SIGTERM, false, "    mk t.o\nexit code 527\n", "make: t.o deleted\n",
         128 + SIGTERM, false},
        {"sighup_passed_on", "mk", true, SIGHUP, false, "    mk t.o\nexit code 513\n", "make: t.o deleted\n",
         128 + SIGHUP, false},
        {"sigquit_passed_on", "wait", true, SIGQUIT, false, "    wait t.o\nexit code 515\n", "", 128 + SIGQUIT, true},
        {"break_deletes_what_an_earlier_command_created", "wait", false, SIGINT, true,
         "    whole t.o\n    wait t.o\nexit code 256\n", "make: t.o deleted\n", 1, false, "whole t.o"},
        {"break_deletes_what_an_earlier_command_changed", "wait", true, SIGINT, true,
         "    whole t.o\n    wait t.o\nexit code 256\n", "make: t.o deleted\n", 1, false, "whole t.o"},
    };
    for (const SignalCase& c : cases)
        for (const char* jobs : {"-j1", "-j2"}) {
            SCOPED_TRACE(std::string(c.name) + " " + jobs);
            MakeRun run;
            const std::string started = run.tools().file("started"), pid_file = run.tools().file("pid");
            const std::string tail = "echo $$ >" + pid_file + "\n: >" + started + "\nexec /bin/sleep 30\n";
            run.tools().write_executable("bin/mk", "#!/bin/sh\necho partial >\"$1\"\n" + tail);
            run.tools().write_executable("bin/wait", "#!/bin/sh\n" + tail);
            run.tools().write_executable("bin/whole", "#!/bin/sh\necho whole >\"$1\"\n");
            const std::string first = c.first ? std::string(c.first) + "\n\t" : "";
            run.work().write("makefile", "t.o: src\n\t" + first + c.tool + " t.o\n\tcc after\n", OLD);
            run.work().write("src", "s\n", NEW);
            if (c.target_exists) run.work().write("t.o", "old\n", OLD);
            BreakRun make(run);
            make.start({jobs});
            ASSERT_TRUE(wait_for_file(started));
            pid_t command = std::stoi(run.tools().read("pid"));
            kill(c.to_group ? -make.pid() : make.pid(), c.sig);
            EXPECT_EQ(make.finish(), c.status);
            EXPECT_EQ(make.out(), c.out);
            EXPECT_EQ(make.err(), c.err);
            EXPECT_EQ(run.log(), "");
            EXPECT_EQ(run.work().exists("t.o"), c.target_left);
            if (c.target_left) {
                EXPECT_EQ(run.work().read("t.o"), "old\n");
            }
            EXPECT_TRUE(kill(command, 0) != 0 && errno == ESRCH) << "the command still runs";
            kill(command, SIGKILL);
        }
}

// A failed write to standard output fails the run (status 2, as make's
// errors do) with the reason on standard error; no command starts after it.
TEST(MakeFailures, StandardOutputThatCannotBeWritten) {
    // The rows cover three sources of output: the listing under -n, the echo of a command about to
    // run and the up-to-date message. old is newer than src, so the last row runs no command even
    // where output works.
    struct FullCase {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"listing", {"-n"}},
        {"echo_before_a_command", {}},
        {"up_to_date", {"old"}},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRun run;
        run.add({{"old", NEW}, {"src", OLD}});
        run.work().write("makefile", "t:\n\tcc one\n\tcc two\nold: src\n\tcc old\n", OLD);
        RunOptions options;
        // Every write to /dev/full fails with "no space left on device", so the failure is certain
        // without filling a disk.
        options.output_path = "/dev/full";
        RunResult r = run.make_with(options, c.args);
        EXPECT_EQ(r.err, "make: write error on standard output: No space left on device\n");
        EXPECT_EQ(r.status, 2);
        // For the echo row this means that the echoed line must be written out, and its failure
        // noticed, before cc one is started.
        EXPECT_EQ(run.log(), "");
    }
}

// Standard output is written out before anything goes to standard error, so
// both keep their order in one pipe.
TEST(MakeFailures, OutputKeepsItsOrderThroughOnePipe) {
    // clang-format off
    struct OrderCase {
        const char* name;
        const char* makefile;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"fatal_after_a_listing", "t:\n\tcc one\n\tcc $(\n", {"-n"},
         "cc one\nFATAL error in make: missing ')' in commands\n"},
        {"counted_errors_between_lines", "t:\n\tcc one\n\tcc $(X)\n", {"-n"},
         "cc one\nError in make: undefined macro: X\ncc \n1 errors, make aborting!\n"},
        {"fatal_after_commands", "t:\n\tcc one\n\tcc $(\n", {},
         "    cc one\nFATAL error in make: missing ')' in commands\n"},
        {"unknown_target", "t:\n\tcc one\n", {"t", "nothing"},
         "    cc one\nFATAL error in make: Don't know how to make: nothing\n"},
    };
    // clang-format on
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRun run;
        run.work().write("makefile", c.makefile, OLD);
        RunOptions options;
        // Both streams go into one pipe, so r.out holds them in the order make wrote them. Two
        // separate pipes could not show that order.
        options.merge_error = true;
        RunResult r = run.make_with(options, c.args);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(MakeFailures, MemoryExhaustionIsReported) {
    if (testing_support::sanitized_build()) GTEST_SKIP() << "sanitizer runtimes need the address space";
    MakeRun run;
    run.work().write("makefile", "t:\n\tcc one\n", OLD);
    RunOptions options;
    options.cwd = run.work().path();
    options.env = {"PATH=" + run.bin(), "HOME=/tmp", "LANG=C"};
    RunResult r = testing_support::run_short_of_memory(testing_support::bin_path("make"), {"-n"}, options);
    // The dynamic loader also needs memory and may run out before make begins. Such a run says
    // nothing about make's own handling, so it is skipped and not counted as a failure.
    if (testing_support::failed_to_load(r)) GTEST_SKIP() << "the loader needs the memory first here";
    EXPECT_EQ(r.err, "FATAL error in make: Out of RAM memory!\n");
    EXPECT_EQ(r.status, 10);
}

}  // namespace
