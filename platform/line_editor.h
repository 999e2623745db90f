// Line input at the terminal with editing and history, for the command
// interpreter's prompt.
#pragma once

#include <optional>
#include <string>

// Shows prompt and reads one line from the terminal on standard input, with
// the editing keys of a line editor and the lines entered before as history.
// nullopt at the end of the input (Ctrl-D on an empty line); a line cancelled
// by Ctrl-C (SIGINT, unless it is ignored) is an empty line.
std::optional<std::string> edit_line(const std::string& prompt);
