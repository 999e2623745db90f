// DOS names: wildcards over 8.3 names, and drive letters mapped to
// directories (DOSDRIVE_X), which give a DOS path its POSIX path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A DOS path with its drive mapped (dos_map_drive) and '\' turned into '/'.
std::string dos_posix_path(std::string_view dos_path);

// True when name holds '*' or '?'.
bool dos_has_wildcards(std::string_view name);

// Whether name matches pattern as DOS matches 8.3 names: both are split at
// their first dot and cut to 8 + 3 characters; in the pattern, '*' stands
// for '?' up to the end of its field and '?' for any character or none;
// letters match in either case. "*.obj", "a?.c", "*.*", "*." (no extension).
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// The name a pattern makes of name, as REN and COPY make destination names:
// '?' takes name's character at that place, '*' the rest of name's field, any
// other character stands for itself. ("*.bak", "main.c") -> "main.bak".
std::string dos_apply_template(std::string_view pattern, std::string_view name);

// The directory that drive X: stands for: DOSDRIVE_X (X upper case) when it
// is set and not empty, else nullopt.
std::optional<std::string> dos_drive_directory(char drive);

// The path with a mapped drive prefix replaced by its directory ("d:\src",
// "d:src" -> DIR/src); any other path as it is (an unmapped "c:" stays).
std::string dos_map_drive(std::string_view dos_path);

// An absolute POSIX path as DOS shows it: the drive whose directory holds it
// (the longest mapping; "C:" and the whole path when none does), then the
// rest with '\' separators. "/home/u" -> "C:\home\u".
std::string dos_display_path(std::string_view posix_path);
