// Carrying out one expanded command line: the program search, redirection
// of standard input and output, the start, and the end of the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/dos.h"
#include "make/line.h"

// A target as make knew it before its commands ran, from the scan or its
// look by name: missing, or present with its DOS time and date words.
struct TargetState {
    bool exists = false;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// Where the text make writes about a line goes: make's own outputs, or the
// block of a target of make -j. handle: 1 standard output, 2 standard error.
class LineOutput {
public:
    // Writes text (possibly empty) to handle.
    virtual void write(int handle, std::string_view text) = 0;

protected:
    ~LineOutput() = default;
};

// make's own standard output and error, error after output is flushed.
LineOutput& make_outputs();

// The file (a DOS path) that the commands about to run make, or empty, and
// how it stood before the first of them, for run_command.
void set_command_target(std::string_view target, const TargetState& before);

// The target (a DOS path) as an interrupted command left it: when it
// appeared, or its time changed since before, it is deleted. The path
// deleted, or nullopt.
std::optional<std::string> delete_interrupted_target(std::string_view target, const TargetState& before);

// The end of a line: the failure policy's verdict, with its message on
// output; when the line was broken off, a target that its commands created
// or changed is deleted, which error says ("make: NAME deleted").
Verdict conclude(const LineResult& result, bool ignore_errors, const std::string& target, const TargetState& before,
                 LineOutput& output);

// Carries a line out as make does without -j: the program search; then,
// with the line's command entry in the command buffer, its redirections on
// make's own standard handles, the program started and waited for, the
// handles put back. A handle that cannot be saved is the fatal "Cannot dup
// fd for redirect.".
LineResult carry_out(const CommandLine& line);

// line: the start of the command buffer, one expanded line, no line feed.
// Runs it as make does without -j, on make's own outputs: echo, carry_out,
// conclude (the target is the one of set_command_target). The verdict, on
// which the caller ends the run unless it is Next::CONTINUE.
Verdict run_command(char* line);

// Carries out redirections on make's own standard handles, in the order
// written, as far as the first that fails ("input redirection failure" or
// "output redirection failure" on standard error): 0 or -1. A handle that
// cannot be saved is the fatal "Cannot dup fd for redirect.".
int redirect_standard_handles(const std::vector<Redirection>& redirections);
// Puts back the standard handles that redirect_standard_handles replaced.
void restore_standard_handles();

// How a line of make -j went at its start: it runs as child (> 0), or it
// is over already, as result says.
struct LineStart {
    int child = -1;
    LineResult result;
};

// Starts a prepared line for make -j without waiting: the program search,
// then its redirections, which are the program's alone, as is its command
// entry. Its standard output and error are output and error (the same
// spool when both go to one file) unless redirected; a redirection that
// fails says so on error.
LineStart start_command(const CommandLine& line, DosSpool& output, DosSpool& error);
