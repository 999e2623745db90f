// The state of one run of the interpreter, shared by every command.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/return_word.h"

// A batch file being run.
struct BatchFile {
    std::string path;                 // the file read
    std::vector<std::string> lines;   // its text, read once when it starts
    std::size_t next = 0;             // the line to run next
    std::vector<std::string> params;  // the name as called (%0) and its arguments
    std::size_t shift = 0;            // SHIFTs done: %0 is params[shift]
};

struct Session {
    bool echo = true;    // ECHO ON: batch lines shown with the prompt; the prompt shown
    int errorlevel = 0;  // the exit code of the last program (internal commands leave it)
    int status = 0;      // the last command's status
    bool exit = false;   // EXIT was run, or a break ends the run
    bool interactive = false;
    bool in_for = false;                      // a FOR is running its command
    bool jumped = false;                      // GOTO or a chained batch file moved the running batch file
    bool input_ended = false;                 // a Ctrl-Z was read from standard input: it stays ended
    std::vector<BatchFile> batches;           // innermost last
    std::map<char, std::string> drive_paths;  // the directory left on each drive
};

// Statuses of internal commands. A program's status is its return word
// (platform/return_word.h); a command that a break (Ctrl-C) ended gives the
// word of a program ended by one.
constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int BREAK = DOS_BREAK_WORD;
