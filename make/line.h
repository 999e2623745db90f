// One expanded command line taken apart as make carries it out, and the
// failure policy that decides what follows it. Nothing here does input or
// output: the runners (runner.h, jobs.h) do, with these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class RedirectKind { INPUT, REPLACE, APPEND };  // "<", ">", ">>"

struct Redirection {
    RedirectKind kind;
    std::string file;  // as written; empty when the line ends behind the sign
};

// The arguments behind a program name: the ordinary words, each behind one
// blank (" a b"), and the redirections, in the order written, at most one
// for each standard handle (a second one is an ordinary word).
struct Arguments {
    std::string text;
    std::vector<Redirection> redirections;
};
// The arguments behind a program name (args begins behind the name).
Arguments split_arguments(std::string_view args);

struct CommandLine {
    bool ignore_errors = false;  // a "-" prefix: a failure is reported, and the run goes on
    bool silent = false;         // an "@" prefix
    std::string echo;            // what make writes before the line runs: "    LINE\n", or nothing under "@"
    std::string program;         // the first word behind the prefixes, as written
    Arguments arguments;
    std::string entry;  // the line with its arguments rewritten: the command entry's text
};

// A line as make reads it: blanks, then "-" and "@" in any mix (no blank
// between them), the program name, then the arguments.
CommandLine prepare_line(std::string_view line);

// How a line went when make carried it out.
enum class LineKind {
    RAN,           // status: 0, the program's return word, or -1 (it did not start:
                   // a redirection failed, or the interpreter could not be started)
    NOT_FOUND,     // the program search found nothing
    EXEC_FAILURE,  // the program was found but could not be started
};
struct LineResult {
    LineKind kind = LineKind::RAN;
    int status = 0;
};

// What the run does after a line.
enum class Next { CONTINUE, STOP, FATAL };

struct Verdict {
    Next next = Next::CONTINUE;
    int status = 0;               // STOP: make's exit status
    int signal = 0;               // STOP: make ends by this signal instead
    const char* fatal = nullptr;  // FATAL: the fatal error's message
    std::string message;          // what make writes on standard output first
    bool broken_off = false;      // the line was interrupted: its target is looked at
};

// The failure policy. A failing line ("exit code N") stops the run with
// status 1 unless it has "-"; a program not found stops it with status 2
// and one that cannot be started is the fatal "EXEC failure", "-" or not;
// a signal that make was sent to end (ending_signal, 0 for none) while the
// line ran ends make by that signal.
Verdict judge(const LineResult& result, bool ignore_errors, int ending_signal);
