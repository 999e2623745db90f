#include "make/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The options in one line: the flags set, "j" and the slots when not 1
// ("j*" for the processors), "f=" and the makefile when not the default,
// each macro as [NAME=value], each target as <name>, then the mistake.
std::string summary(const Options& o) {
    std::string s;
    if (o.force_all) s += " a";
    if (o.no_execute) s += " n";
    if (o.slots == SLOTS_PER_PROCESSOR)
        s += " j*";
    else if (o.slots != 1)
        s += " j" + std::to_string(o.slots);
    if (o.makefile_name != "MAKEFILE.") s += " f=" + o.makefile_name;
    for (const MacroDefinition& m : o.macros) s += " [" + m.name + "=" + m.value + "]";
    for (const std::string& t : o.targets) s += " <" + t + ">";
    if (o.bad_option) s += std::string(" bad option : ") + o.bad_option;
    if (o.fatal) s += std::string(" fatal: ") + o.fatal;
    return s.empty() ? s : s.substr(1);
}

std::vector<std::string> names(std::size_t count) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back("t" + std::to_string(i));
    return list;
}

TEST(ParseOptions, TheCommandLineTable) {
    struct Case {
        std::vector<std::string> args;  // behind the program name
        const char* options;
    } cases[] = {
        {{}, ""},
        {{"-a", "-n"}, "a n"},
        {{"-A", "-N"}, "a n"},
        {{"-an"}, "a n"},
        {{"-"}, ""},
        {{"-f", "build.mk"}, "f=build.mk"},
        {{"-F", "build.mk"}, "f=build.mk"},
        {{"-nf", "build.mk"}, "n f=build.mk"},
        {{"-fn", "build.mk"}, "n f=build.mk"},
        // -f takes the next argument whatever it looks like.
        {{"-f", "-x", "+y"}, "f=-x"},
        {{"-f", "A=b"}, "f=A=b"},
        {{"-ff", "a.mk", "b.mk", "-n"}, "n f=b.mk"},
        {{"-f"}, "fatal: No makefile name after -f"},
        {{"-nf"}, "n fatal: No makefile name after -f"},
        // -j: N from the rest of the word, else the next argument, else the processors.
        {{"-j4"}, "j4"},
        {{"-J64"}, "j64"},
        {{"-j", "4"}, "j4"},
        {{"-j", "007"}, "j7"},
        {{"-nj4"}, "n j4"},
        {{"-j4", "-j2"}, "j2"},
        {{"-j"}, "j*"},
        {{"-aj"}, "a j*"},
        {{"-j", "a"}, "j* <a>"},
        {{"-ja", "7"}, "a j7"},
        {{"-j1"}, ""},
        {{"-j0"}, "bad option : j"},
        {{"-J0"}, "bad option : J"},
        {{"-j65"}, "bad option : j"},
        {{"-j", "0"}, "bad option : j"},
        {{"-j99999999999999999999"}, "bad option : j"},
        {{"-j4x"}, "j* bad option : 4"},
        {{"-jx", "7"}, "j7 bad option : x"},
        {{"-j", "-4"}, "j* bad option : 4"},
        {{"-jf", "x.mk"}, "j* f=x.mk"},
        {{"-x"}, "bad option : x"},
        {{"-nx", "prog.exe"}, "n bad option : x"},
        {{"-q", "-n"}, "bad option : q"},
        {{"+anything", "+", "-n"}, "n"},
        {{"CFLAGS=-O", "-n", "CFLAGS=-g"}, "n [CFLAGS=-O] [CFLAGS=-g]"},
        {{"A==b", "=x", "E="}, "[A==b] [=x] [E=]"},
        {{"prog.exe", "lib\\x.obj", ""}, "<prog.exe> <lib\\x.obj> <>"},
        {{"a", "-n", "b"}, "n <a> <b>"},
        // The first mistake stops the reading.
        {{"-x", "-f"}, "bad option : x"},
        {{"-f", "-x"}, "f=-x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"make"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += " '" + a + "'";
        EXPECT_EQ(summary(parse_options(args)), c.options) << shown;
    }
}

TEST(ParseOptions, FiftyOneTargetsAtMost) {
    std::vector<std::string> args{"make"};
    std::vector<std::string> targets = names(MAX_COMMAND_LINE_TARGETS);
    args.insert(args.end(), targets.begin(), targets.end());
    Options fifty_one = parse_options(args);
    EXPECT_EQ(fifty_one.targets, targets);
    EXPECT_EQ(fifty_one.fatal, nullptr);

    // The 52nd ends the reading, whatever follows it.
    args.push_back("t51");
    args.push_back("-x");
    EXPECT_STREQ(parse_options(args).fatal, "Too many command line names");
    EXPECT_EQ(parse_options(args).bad_option, '\0');
    // A mistake before it is the one reported.
    args.insert(args.begin() + 1, "-x");
    EXPECT_EQ(parse_options(args).bad_option, 'x');
    EXPECT_EQ(parse_options(args).fatal, nullptr);
}

}  // namespace
