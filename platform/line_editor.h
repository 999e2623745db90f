// Line input at the terminal with editing, history and completion, for the
// command interpreter's prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Shows prompt and reads one line from the terminal on standard input, with
// the editing keys of a line editor and the lines entered before as history.
// The prompt shows as its bytes would on the terminal: line ends, escape
// sequences (not counted as characters) and backspaces (each erases the
// character before it). nullopt at the end of the input (Ctrl-D on an empty
// line); a line cancelled by Ctrl-C (SIGINT, unless it is ignored) is an
// empty line.
std::optional<std::string> edit_line(const std::string& prompt);

// From now on the lines entered are also kept in the file name in dostools/
// of the user's state directory ($XDG_STATE_HOME, else ~/.local/state), and
// the lines kept there come back as history: the newest HISTORY_LINES lines,
// of at most HISTORY_LINE_BYTES each. Missing directories are made for the
// user alone (0700), and so is the file (0600). When the directory cannot be
// made or written, the history lasts for this session only, without a word.
void edit_keep_history(std::string_view name);

constexpr std::size_t HISTORY_LINES = 1000;
constexpr std::size_t HISTORY_LINE_BYTES = 1024;

// What Tab does: complete(word) gives the texts that may take the place of
// the word before the cursor (the text behind the last of breaks). One
// text replaces the word, followed by a blank unless it ends in '\' or '/'
// (a directory); of several, the part they begin with (letter case aside)
// replaces it, and when that is no longer than the word they are listed.
using EditCompleter = std::vector<std::string> (*)(std::string_view word);

// From now on Tab completes the word behind the last of breaks with complete.
void edit_complete_with(EditCompleter complete, std::string_view breaks);
