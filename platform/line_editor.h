// Line input at the terminal with editing and history, for the command
// interpreter's prompt.
#pragma once

#include <optional>
#include <string>

// Shows prompt and reads one line from the terminal on standard input, with
// the editing keys of a line editor and the lines entered before as history.
// nullopt at the end of the input (Ctrl-D on an empty line); a line cancelled
// by Ctrl-C is an empty line.
std::optional<std::string> edit_line(const std::string& prompt);

// For an interactive session, from now on: Ctrl-C cancels the line being
// typed and reaches the programs started, but does not end this one (unless
// it was ignored from the start, which it stays).
void edit_catch_break();
