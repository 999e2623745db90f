#include "make/line.h"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string redirections_text(const std::vector<Redirection>& redirections) {
    std::string text;
    for (const Redirection& r : redirections)
        text += std::string(r.kind == RedirectKind::INPUT     ? "<"
                            : r.kind == RedirectKind::REPLACE ? ">"
                                                              : ">>") +
                "[" + r.file + "]";
    return text;
}

TEST(PrepareLine, PrefixesEchoProgramArgumentsRedirectionsAndEntry) {
    struct Case {
        const char* line;
        bool ignore_errors;
        bool silent;
        const char* echo;
        const char* program;
        const char* arguments;
        const char* redirections;
        const char* entry;
    } cases[] = {
        {"cc -c main.c", false, false, "    cc -c main.c\n", "cc", " -c main.c", "", "cc -c main.c"},
        {"  -@dumper a\t >x  b  <dumper w", true, true, "", "dumper", " a b w", ">[x]<[dumper]", "  -@dumper a b w"},
        {"@-tool a", true, true, "", "tool", " a", "", "@-tool a"},
        {"@@--tool", true, true, "", "tool", "", "", "@@--tool"},
        // A blank ends the prefixes: the "@" is the program's.
        {"- @x", true, false, "     @x\n", "@x", "", "", "- @x"},
        {"\t-tool  <x", true, false, "    tool  <x\n", "tool", "", "<[x]", "\t-tool"},
        {"prog a >x >y", false, false, "    prog a >x >y\n", "prog", " a >y", ">[x]", "prog a >y"},
        {"show d <in.txt >x.txt >y", false, false, "    show d <in.txt >x.txt >y\n", "show", " d >y",
         "<[in.txt]>[x.txt]", "show d >y"},
        {"cat < IN.TXT", false, false, "    cat < IN.TXT\n", "cat", "", "<[IN.TXT]", "cat"},
        {"cc >>out.txt", false, false, "    cc >>out.txt\n", "cc", "", ">>[out.txt]", "cc"},
        {"cc a >> out.txt b", false, false, "    cc a >> out.txt b\n", "cc", " a b", ">>[out.txt]", "cc a b"},
        {"cat <", false, false, "    cat <\n", "cat", "", "<[]", "cat"},
        {"echo done  >out.txt", false, false, "    echo done  >out.txt\n", "echo", " done", ">[out.txt]", "echo done"},
        // A redirection only at the start of a word.
        {"a>b x<y", false, false, "    a>b x<y\n", "a>b", " x<y", "", "a>b x<y"},
        {"", false, false, "    \n", "", "", "", ""},
        {"\t", false, false, "    \n", "", "", "", "\t"},
        {" a  b\t\tc ", false, false, "    a  b\t\tc \n", "a", " b c", "", " a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandLine line = prepare_line(c.line);
        EXPECT_EQ(line.ignore_errors, c.ignore_errors);
        EXPECT_EQ(line.silent, c.silent);
        EXPECT_EQ(line.echo, c.echo);
        EXPECT_EQ(line.program, c.program);
        EXPECT_EQ(line.arguments.text, c.arguments);
        EXPECT_EQ(redirections_text(line.arguments.redirections), c.redirections);
        EXPECT_EQ(line.entry, c.entry);
    }
}

TEST(Judge, TheFailurePolicy) {
    // clang-format off
    struct Case {
        const char* name;
        LineResult result;
        bool ignore_errors;
        int ending_signal;
        Next next;
        int status;
        int signal;
        const char* message;
        bool broken_off;
    } cases[] = {
        {"success", {LineKind::RAN, 0}, false, 0, Next::CONTINUE, 0, 0, "", false},
        {"failure", {LineKind::RAN, 3}, false, 0, Next::STOP, 1, 0, "exit code 3\n", false},
        {"failure_ignored", {LineKind::RAN, 3}, true, 0, Next::CONTINUE, 0, 0, "exit code 3\n", false},
        {"not_started_ignored", {LineKind::RAN, -1}, true, 0, Next::CONTINUE, 0, 0, "exit code -1\n", false},
        {"break", {LineKind::RAN, 0x100}, false, 0, Next::STOP, 1, 0, "exit code 256\n", true},
        {"terminated", {LineKind::RAN, 0x200 + SIGTERM}, true, 0, Next::CONTINUE, 0, 0, "exit code 527\n", true},
        {"killed_is_not_broken_off", {LineKind::RAN, 0x200 + SIGKILL}, false, 0, Next::STOP, 1, 0,
         "exit code 521\n", false},
        {"not_found_whatever_the_prefix", {LineKind::NOT_FOUND}, true, 0, Next::STOP, 2, 0, "command not found\n",
         false},
        {"exec_failure", {LineKind::EXEC_FAILURE}, true, 0, Next::FATAL, 0, 0, "", false},
        {"make_told_to_end", {LineKind::RAN, 0}, false, SIGTERM, Next::STOP, 0, SIGTERM, "", true},
        {"make_told_to_end_ignored", {LineKind::RAN, 527}, true, SIGTERM, Next::STOP, 0, SIGTERM, "exit code 527\n",
         true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Verdict v = judge(c.result, c.ignore_errors, c.ending_signal);
        EXPECT_EQ(v.next, c.next);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.signal, c.signal);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.broken_off, c.broken_off);
        if (c.next == Next::FATAL) {
            EXPECT_STREQ(v.fatal, "EXEC failure");
        }
    }
}

}  // namespace
