// DOS file names as the tools' command lines give them: a directory part
// ending in '\', '/' or ':', a base name, and an extension from the first
// dot of the last component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True for '\', '/' and ':' (a drive).
bool is_path_separator(char c);

// The directory part with its separator ("..\inc\" of "..\inc\defs.h"), or "".
std::string_view directory_part(std::string_view path);

// The last component ("defs.h").
std::string_view last_component(std::string_view path);

// The extension with its dot (".h"), from the first dot of the last
// component, or "" when it has none.
std::string_view extension_of(std::string_view path);

// The last component without its extension ("defs").
std::string_view stem_of(std::string_view path);

// The path with ext added when its last component has no extension.
std::string with_default_extension(std::string_view path, std::string_view ext);

// The path with its extension replaced by ext (its directory kept).
std::string with_extension(std::string_view path, std::string_view ext);

// ext in capitals when the name is written in capitals (no small letter in
// its last component), as a DOS tool's output names came out: "MAIN" gives
// ".OBJ", "main" ".obj".
std::string extension_for(std::string_view name, std::string_view ext);

// True when a and b are the same letters, case aside.
bool same_letters(std::string_view a, std::string_view b);

// A-Z turned into a-z.
std::string lower_case(std::string_view text);

// The elements of a DOS list such as INCLUDE ("a;b;;c"): empty ones dropped.
std::vector<std::string> split_list(std::string_view list, char separator = ';');

// The words of a text, split at blanks, tabs and line ends.
std::vector<std::string> split_at_white_space(std::string_view text);
