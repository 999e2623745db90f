// The argument list a program starts with. A program started directly by
// make finds its whole command line in a last environment entry "=..."
// (POSIX argv would do, but the entry is the one that holds it as make
// expanded it); every program calls startup_arguments first thing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The argument list: the words of this process's command entry when the
// environment holds one that belongs to it, else argv. The environment is cut
// before the entry taken; command entries meant for other programs (inherited
// through a program that did not consume them) are removed and the entries
// around them kept, so that none is passed on to children.
std::vector<std::string> startup_arguments(int argc, char** argv);

// argv[0] as startup_arguments received it ("" before it ran), for finding
// this program's own file where the system does not say.
const std::string& startup_program_name();

// The words of a command entry's text (without its '='), when its first word,
// less leading blanks and '-' / '@' prefixes, names the program of argv0:
// last path component, extension and letter case ignored. Word 0 is that
// program name. nullopt when the entry belongs to another program.
std::optional<std::vector<std::string>> command_entry_arguments(std::string_view text, std::string_view argv0);
