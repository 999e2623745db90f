// make's command line taken apart: option letters, macro definitions and
// target names. Nothing here does input or output; main acts on the result.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most -j accepts.
constexpr int MAX_JOB_SLOTS = 64;
// The most target names the command line may give.
constexpr std::size_t MAX_COMMAND_LINE_TARGETS = 51;
// -j without a number: as many commands at once as there are processors.
constexpr int SLOTS_PER_PROCESSOR = 0;

struct MacroDefinition {
    std::string name;   // the text before the first '=' (possibly empty)
    std::string value;  // the text behind it, more '=' included
};

struct Options {
    bool force_all = false;                   // -a
    bool no_execute = false;                  // -n
    int slots = 1;                            // -j N, or SLOTS_PER_PROCESSOR
    std::string makefile_name = "MAKEFILE.";  // -f name
    std::vector<MacroDefinition> macros;      // NAME=value, in the order given
    std::vector<std::string> targets;         // in the order given, as typed

    // The first mistake, where the reading stopped; at most one is set.
    char bad_option = '\0';       // the letter of "bad option : %c"
    const char* fatal = nullptr;  // a fatal error's message
};

// Reads args (args[0] is the program name): "-" and option letters a, f, j, n
// in either case, several after one "-"; "+..." ignored; NAME=value; target
// names. -f takes the next argument whatever it is; -j takes N from the rest
// of its letters when they are a number (-j4, -nj4), else from the next
// argument when that is one (-j 4); N from 1 to MAX_JOB_SLOTS.
Options parse_options(const std::vector<std::string>& args);
