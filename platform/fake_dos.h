// A DOS view held in memory, for tests: linked in place of the real one
// (dos_files.cpp, in the library platform_fake), it answers every call of
// dos_files.h from a table of names, so that code above the platform runs
// without a directory, a file or a stat. A name maps to its bytes and its
// modification time; a clock gives the time of what is written next. What
// the code asked of the view is kept in a log.
//
// Names compare as the DOS view compares names that have a DOS shape: every
// path component by its DOS form ('\' and '/' alike, letter case aside, 8.3
// cut, "." left out), other components by their bytes. The table holds each
// DOS form once: a name written again under another spelling replaces the
// entry. Only the view is fake: handles and programs (dos_process.h) are the
// system's, so a file of the table cannot be opened or run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The clock's time (seconds since the epoch) when the table is emptied.
constexpr std::int64_t FAKE_DOS_START_TIME = 1000000000;

// Empties the table and the log and sets the clock back to FAKE_DOS_START_TIME.
void fake_dos_reset();

// The clock: the modification time that a file written now gets.
std::int64_t fake_dos_now();

// Moves the clock on by two seconds, one step of the DOS time word, so that
// what is written from now on is newer; the new time.
std::int64_t fake_dos_tick();

// Writes a file (its directories are made as needed) with the clock's time.
void fake_dos_write(std::string_view dos_path, std::string_view bytes);

// The same with the modification time mtime (seconds since the epoch).
void fake_dos_write(std::string_view dos_path, std::string_view bytes, std::int64_t mtime);

// Makes a directory (and those above it) with the clock's time.
void fake_dos_make_directory(std::string_view dos_path);

// The bytes of the file a DOS path names, or nullopt.
std::optional<std::string> fake_dos_read(std::string_view dos_path);

// What was asked of the view since the last reset, one entry a call:
// "find NAME" (dos_find_first), "search" (dos_search_directory), "lookup
// NAME" (dos_lookup and the other lookups by name), "mark NAME"
// (dos_mark_file), "changed NAME" (dos_changed_since), "delete NAME".
const std::vector<std::string>& fake_dos_log();
