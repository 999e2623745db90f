// MS-DOS service equivalents on POSIX. Code above platform/ reaches the
// file system, processes and the environment only through this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- The DOS view of directories -------------------------------------------

// DOS form of one POSIX name: split at the first '.', 8 + 3 characters,
// A-Z lower-cased. "Main.C" -> "main.c", "averylongname.cpp1" -> "averylon.cpp".
std::string dos_form(std::string_view name);

// A DOS path with '\' turned into '/' (a drive prefix such as "c:" is kept).
std::string dos_posix_path(std::string_view dos_path);

// The POSIX path of an existing entry named by a DOS path: the exact name
// first, else the first entry (byte order) of that directory whose DOS form
// equals the DOS form of the last component. nullopt when there is none.
std::optional<std::string> dos_lookup(std::string_view dos_path);

// The POSIX path to create for a DOS path: the entry dos_lookup finds, else
// the name as written.
std::string dos_create_path(std::string_view dos_path);

// Find first by path, attribute mask 0FFF7h: any entry, directories and
// dot-files included.
struct DosFileInfo {
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};
bool dos_find_first(std::string_view dos_path, DosFileInfo& info);

// One entry of the file-control-block search of the current directory:
// upper-case 8.3 name, blank padded, with its time and date words.
struct DosDirEntry {
    char name[8];
    char ext[3];
    std::uint16_t time;
    std::uint16_t date;
};

// The whole FCB search ("???????????") of the current directory: ordinary
// files only, in byte order of their POSIX names, each DOS form once.
std::vector<DosDirEntry> dos_search_directory();

// DOS time and date words of a modification time (seconds since the epoch),
// in local time, seconds halved, clamped to 1980-01-01 .. 2043-12-31 23:59:58.
void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

// DOS file attribute bits as find-first reports them.
constexpr std::uint8_t DOS_ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t DOS_ATTR_HIDDEN = 0x02;
constexpr std::uint8_t DOS_ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t DOS_ATTR_ARCHIVE = 0x20;
