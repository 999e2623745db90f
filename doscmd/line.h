// A command line as the DOS command interpreter reads it: '@' in front, the
// commands of a pipeline ('|'), and each command's redirections ('<', '>',
// '>>'), which may stand anywhere. Nothing else is special: quotes, ';', '&',
// '$' and '*' stay in the text as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Command {
    std::string text;     // as written, less its redirections (the blanks around them stay)
    std::string input;    // the file of '<', or empty
    std::string output;   // the file of '>' or '>>', or empty
    bool append = false;  // '>>'
};

struct CommandLine {
    bool silent = false;            // '@' in front: not echoed in a batch file
    bool syntax_error = false;      // a redirection without a file, an empty part of a pipeline
    std::vector<Command> pipeline;  // one command, or the commands joined by '|'
};

// Parses one line. A line whose command is REM is one command, its text as
// written: what follows REM is no redirection or pipe.
CommandLine parse_line(std::string_view line);

// True for the characters that separate a batch file's parameters, and
// that ECHO, PROMPT and FOR's set skip: blanks, ',', ';' and '='.
bool is_delimiter(char c);

// The parameters of a batch file in a text: the stretches between delimiters.
std::vector<std::string> split_parameters(std::string_view text);

// The text without its leading blanks.
std::string_view skip_blanks(std::string_view text);

// The words of a text, split at blanks.
std::vector<std::string> split_words(std::string_view text);

// The first word of a text and what follows it (from the blank behind it).
struct FirstWord {
    std::string_view word;
    std::string_view rest;
};
FirstWord first_word(std::string_view text);

// True when a and b are the same letters, case aside.
bool same_name(std::string_view a, std::string_view b);
