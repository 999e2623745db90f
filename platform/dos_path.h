// DOS paths and names as text, without the file system: the separators that
// end a drive or directory part, the 8.3 fields of a name, its DOS form, and
// whether it could be a DOS name at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// True for '/', '\' and ':', the characters that end a drive or directory
// part of a DOS path ("c:", "src\", "../").
constexpr bool dos_is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Where the last component of path starts: behind its last separator, or 0.
std::size_t dos_name_start(std::string_view path);

// The drive and directory part of path, its last separator included ("src\"
// of "src\main.c", "c:" of "c:x.c"); empty when path has none.
inline std::string_view dos_directory_part(std::string_view path) { return path.substr(0, dos_name_start(path)); }

// The last component of path, behind its last separator ("main.c" of
// "c:src\main.c"); empty when path ends in a separator.
inline std::string_view dos_name_part(std::string_view path) { return path.substr(dos_name_start(path)); }

// True when path holds a separator: it says where its file is.
bool dos_has_separator(std::string_view path);

// True when path ends in a separator ("src\", "c:"): it names a directory or
// a drive, not a file in it.
inline bool dos_ends_in_separator(std::string_view path) { return !path.empty() && dos_is_separator(path.back()); }

// The two fields of a name as a DOS directory entry holds them: split at its
// first dot, the base cut to 8 characters and the extension to 3, letter case
// as written. "Main.C" -> {"Main", "C"}, "averylongname.cpp1" -> {"averylon",
// "cpp"}, "a.b.c" -> {"a", "b.c"}, "readme." -> {"readme", ""}.
struct DosNameFields {
    std::string_view base;
    std::string_view ext;
};

// The fields of a name, as above.
DosNameFields dos_name_fields(std::string_view name);

// The same for a name that a directory listing shows, where "." and ".." are
// bases without an extension.
DosNameFields dos_entry_fields(std::string_view name);

// The fields of name written into an 8-byte base and a 3-byte extension,
// blank padded, each byte as table gives it (ASCII_UPPER for the fields of a
// directory search, ASCII_LOWER for make's item names).
inline void dos_put_fields(std::string_view name, char base[8], char ext[3], const std::array<char, 256>& table) {
    DosNameFields fields = dos_name_fields(name);
    std::memset(base, ' ', 8);
    std::memset(ext, ' ', 3);
    for (std::size_t i = 0; i < fields.base.size(); ++i) base[i] = table[static_cast<unsigned char>(fields.base[i])];
    for (std::size_t i = 0; i < fields.ext.size(); ++i) ext[i] = table[static_cast<unsigned char>(fields.ext[i])];
}

// The hash of the 11 bytes of a base and an extension stored side by side,
// for tables keyed by 8.3 names (make's items, the directory search's forms).
// The last four bytes are read as one word, the base's last byte with the
// extension: three bytes put into a cleared word would be read back before
// the stores could be forwarded, a stall on every lookup.
inline std::uint32_t dos_fields_hash(const char* fields11) {
    std::uint64_t head;
    std::uint32_t tail;
    std::memcpy(&head, fields11, 8);
    std::memcpy(&tail, fields11 + 7, 4);
    return static_cast<std::uint32_t>(((head ^ (tail * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull) >> 32);
}

// DOS form of one POSIX name: its fields lower-cased (A-Z only), joined by a
// dot when there is an extension. "Main.C" -> "main.c",
// "averylongname.cpp1" -> "averylon.cpp".
std::string dos_form(std::string_view name);

// True when a POSIX name could be a DOS name as it stands, case aside: a
// base of 1-8 characters, at most one dot and an extension of 0-3, no blank
// or control character. Only such names match by their DOS form; others
// ("title.ptx.bak", "CMakeLists.txt") are found by their exact bytes alone.
bool dos_has_shape(std::string_view name);
