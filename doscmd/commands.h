// The commands of the interpreter: running one command of a line, the table
// of internal commands, and what the commands share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "doscmd/session.h"

// Runs one command whose redirections are in place: an internal command, a
// drive change ("D:"), a batch file or a program. call: a batch file returns
// to the one running (CALL), where otherwise it takes its place. The status.
int run_command(Session& s, std::string_view text, bool call = false);

// The internal commands, in files by concern. args is the text behind the
// command's name, as written.
// COPY: files to files, joined or one by one (copy.cpp).
int command_copy(Session& s, std::string_view args);
// DEL and ERASE: the files the names or patterns find (files.cpp).
int command_del(Session& s, std::string_view args);
// REN and RENAME: a file, or the files a pattern finds, renamed in their directory.
int command_ren(Session& s, std::string_view args);
// DIR [name] [/W] [/P]: the entries of a directory, with sizes, dates and free space.
int command_dir(Session& s, std::string_view args);

// Writes text on standard output. The one way the interpreter writes there:
// a write that fails is reported and ends the run, as flush_standard_output
// does, and everything keeps its order with what programs write.
void print(std::string_view text);

// Prints a message and a line end on standard output, as DOS does; FAILED.
int fail(std::string_view message);

// One line of standard input, read byte by byte so that nothing behind it is
// taken from a program that reads on: carriage returns dropped, Ctrl-Z ends
// the input for the rest of the run. nullopt at the end of the input.
std::optional<std::string> read_input_line(Session& s);

// Asks question until the answer begins with Y or N (either case), read as
// a line from standard input. End of input is no.
bool ask_yes_no(Session& s, const char* question);

// "Strike a key when ready . . . ", one key, a line end. BREAK for Ctrl-C, else DONE.
int pause_for_key();

// The directory a bare drive argument ("D:") stands for: "." for the current
// drive, else the directory last left on that drive, else its root (a
// mapped drive's directory; "/" for C:); nullopt for an unmapped drive other
// than C. Any other argument is returned as it is.
std::optional<std::string> drive_argument(const Session& s, std::string_view arg);

// True for a /X switch word (either case) of the letters given, e.g. "WP".
bool is_switch(std::string_view word, char letter);
