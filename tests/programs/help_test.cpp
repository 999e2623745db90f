// --help and --version as the only argument of every program; any other
// argument list keeps the program's own behaviour.
#include <map>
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

RunResult run_in(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                 const std::string& input = "") {
    RunOptions options;
    options.cwd = dir.path();
    options.env = base_env();
    options.input = input;
    return testing_support::run(bin_path(program), args, options, program);
}

// The lines after the version, as GNU programs print them.
const std::string LICENCE =
    "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

}  // namespace

TEST(Help, EveryProgramAnswersHelpAndVersion) {
    // A program without a row here must still begin its usage with its name.
    const std::map<std::string, std::string> usage_lines = {
        {"make", "usage: make [-a] [-n] [-j [N]] [-f makefile] [NAME=value ...] [target ...]\n"},
        {"scrpack", "usage: scrpack NAME\n"},
        {"scrarray", "usage: scrarray NAME\n"},
        {"scrlines", "usage: scrlines INFILE OUTFILE [LINES]\n"},
        {"scrview", "usage: scrview FILE\n"},
        {"greet", "usage: greet\n"},
        {"scrpng", "usage: scrpng [-i] [-9] [-d] [-t] [-s N] [-f FONT] NAME [OUT.PNG]\n"},
    };
    ASSERT_FALSE(programs().empty());
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        TempDir dir;
        RunResult help = run_in(dir, program, {"--help"});
        auto row = usage_lines.find(program);
        if (row != usage_lines.end())
            EXPECT_EQ(first_line(help.out), row->second);
        else
            EXPECT_EQ(help.out.rfind("usage: " + program, 0), 0u) << help.out;
        EXPECT_EQ(help.out.back(), '\n');
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.status, 0);

        RunResult version = run_in(dir, program, {"--version"});
        EXPECT_EQ(version.out, program + " (dostools) " DOSTOOLS_VERSION "\n" + LICENCE);
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(dir.files(), std::vector<std::string>{}) << "nothing is written";
    }
}

TEST(Help, OnlyTheSoleArgumentIsAHelpRequest) {
    const std::string scrpack_usage =
        "scrpack - pack a colour text screen dump\n"
        "Usage : \"PACKSCR [filename]\"\n"
        "Converts .BSV BSAVED IMAGES to .PTX PACKED TEXT IMAGES.\n"
        "CGA COLOR TEXT mode, screen dumps only.\n";
    // clang-format off
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {"make", {"--help", "x"}, "bad option : -\n", 2},
        {"make", {"x", "--version"}, "bad option : -\n", 2},
        {"make", {"-help"}, "bad option : h\n", 2},
        {"make", {"--HELP"}, "bad option : -\n", 2},
        {"scrpack", {"--help", "x"}, scrpack_usage, 1},
        {"scrlines", {"--version", "x", "y", "z"}, "USAGE is \"SCRLINES [infile] [outfile] [numberoflines-optional]\"\n", 1},
        {"scrview", {"--help", "x"}, "", 0},
        {"greet", {"--help", "x"}, "Please enter your name: Hello Ada, welcome to the growing family of TARNEL users.\n", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0]);
        TempDir dir;
        RunResult r = run_in(dir, c.program, c.args, "Ada\n");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(Help, AFailedWriteIsReported) {
    // make's errors end with status 2, the other programs' with 1.
    for (const std::string& program : {std::string("make"), std::string("scrpack")}) {
        SCOPED_TRACE(program);
        RunOptions options;
        options.env = base_env();
        RunResult r =
            testing_support::run("/bin/sh", {"-c", "exec \"$0\" --version >/dev/full", bin_path(program)}, options);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, program + ": write error on standard output: No space left on device\n");
        EXPECT_EQ(r.status, program == "make" ? 2 : 1);
    }
}
