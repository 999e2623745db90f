// Running one expanded command line: prefixes, echo, redirection, start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/dos.h"

// line: the start of the command buffer, one expanded line, no line feed.
// Returns when the command succeeded or its failure is ignored; otherwise
// ends the run (status 1, 2, or 10 through fatal_error). When make itself is
// sent SIGTERM, SIGHUP or SIGQUIT while the command runs, it ends by that
// signal once the command has ended.
void run_command(char* line);

// A target as make knew it before its commands ran, from the scan or its
// look by name: missing, or present with its DOS time and date words.
struct TargetState {
    bool exists = false;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// The file (a DOS path) that the commands about to run make, or empty, and
// how it stood before the first of them. A command that is interrupted
// leaves no half-made target: when the file was created or changed since
// (it was missing, or its time differs), it is deleted ("make: NAME
// deleted").
void set_command_target(std::string_view target, const TargetState& before);

// The target (a DOS path) as an interrupted command left it: when it
// appeared or its time changed since before, it is deleted. The path
// deleted, or nullopt.
std::optional<std::string> delete_interrupted_target(std::string_view target, const TargetState& before);

// Rewrites the arguments in place, performing redirections; 0 or -1.
int prepare_arguments(char* args);
void restore_standard_handles();

// Skips blanks and tabs, copies the next word (at most max characters) to
// dst, returns the position behind the whole word.
char* copy_word(char* src, char* dst, std::size_t max);
char* skip_blanks(char* p);

// How a command line of make -j went at its start.
constexpr int COMMAND_STARTED = 0;       // it runs: child
constexpr int COMMAND_ENDED = 1;         // it did not start: status -1 (a redirection
                                         // failed, or the interpreter could not start)
constexpr int COMMAND_NOT_FOUND = 2;     // "command not found": the run ends with status 2
constexpr int COMMAND_EXEC_FAILURE = 3;  // the program could not be started: "EXEC failure"

struct CommandStart {
    int outcome = COMMAND_ENDED;
    int child = -1;
    int status = 0;
    bool ignore_errors = false;
};

// Starts one expanded line as run_command runs it, for make -j, without
// waiting: its redirections and its command entry are the program's alone;
// the echo and make's messages go to output and error (the same spool when
// both go to one file), and so does what the program writes, unless it is
// redirected. Nothing ends the run.
CommandStart start_command(std::string line, DosSpool& output, DosSpool& error);
