// The prompt: PROMPT's $ codes, the PROMPT command, and the commands shown
// behind the prompt while ECHO is on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doscmd/session.h"
#include "platform/dos.h"

// The prompt when PROMPT is not set: the drive and directory, and ">".
constexpr std::string_view DEFAULT_PROMPT = "$p$g";

// What the $ codes stand for at one moment.
struct PromptFacts {
    std::string directory;  // the current directory as DOS shows it ("C:\src")
    DosNow now;
    std::string version;  // the line VER shows
};

// The text of a prompt: each $ and the letter behind it (either case)
// replaced, $p directory, $n drive, $d date, $t time, $v version, $g >, $l <,
// $b |, $q =, $$ $, $h a backspace that erases, $e escape, $_ a line end; a $
// with any other character behind it, or none, stands for nothing. Any other
// character stands for itself.
std::string expand_prompt(std::string_view codes, const PromptFacts& facts);

// The prompt as it is now: PROMPT of the environment, else DEFAULT_PROMPT.
std::string prompt_text();

// The line VER shows: the interpreter's version.
std::string version_text();

// Shows a command about to run as DOS does while ECHO is on: a blank line,
// the prompt and the command.
void show_command(std::string_view command);

// PROMPT [text]: the text becomes PROMPT in the environment; without one,
// the default prompt is back.
int command_prompt(Session& s, std::string_view args);

// The characters that end a word for completion: blanks, the delimiters,
// redirections and pipes, COPY's '+' and quotes.
constexpr std::string_view COMPLETION_BREAKS = " \t,;=<>|+\"";

// The texts that complete word at the prompt: the word's directory part as
// written, then each entry of that directory (the DOS view: names with a DOS
// shape, no dot-files) whose name begins with the rest of the word, letter
// case aside, as the entry has it; a directory with a '\' behind.
std::vector<std::string> complete_name(std::string_view word);
