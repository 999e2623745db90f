// Running one expanded command line: prefixes, echo, redirection, start.
#pragma once

#include <cstddef>
#include <string_view>

// line: the start of the command buffer, one expanded line, no line feed.
// Returns when the command succeeded or its failure is ignored; otherwise
// ends the run (status 1, 2, or 10 through fatal_error). When make itself is
// sent SIGTERM, SIGHUP or SIGQUIT while the command runs, it ends by that
// signal once the command has ended.
void run_command(char* line);

// The file (a DOS path) that the commands about to run make, or empty. A
// command that is interrupted leaves no half-made target: when it created
// or changed the file, the file is deleted ("make: NAME deleted").
void set_command_target(std::string_view target);

// Rewrites the arguments in place, performing redirections; 0 or -1.
int prepare_arguments(char* args);
void restore_standard_handles();

// Skips blanks and tabs, copies the next word (at most max characters) to
// dst, returns the position behind the whole word.
char* copy_word(char* src, char* dst, std::size_t max);
char* skip_blanks(char* p);
