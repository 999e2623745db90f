// Reading files: the whole of a file at once, or an open handle a stretch
// at a time up to its end or up to the Ctrl-Z that ends DOS text.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The byte that ends a text file as DOS reads it.
constexpr char DOS_CTRL_Z = 0x1A;

// Where reading a handle stops.
enum DosReadEnd {
    DOS_TO_THE_END,  // the end of the file
    DOS_TO_CTRL_Z,   // the end, or just before the first Ctrl-Z
};

// Reads handle from where it stands, into buffer and on to take, one
// buffer-full at most at a time, until the end chosen: nothing behind a
// Ctrl-Z that ends the reading is handed on (a one-byte buffer also leaves
// it unread, for whoever reads the handle next). 0 when the end came; -1
// when take returned false (nothing more is read); else the errno of the
// read that failed.
int dos_read_through(int handle, DosReadEnd end, std::span<char> buffer,
                     const std::function<bool(std::string_view)>& take);

// The bytes of the file a DOS path names (found as dos_open_read finds it;
// directories are refused), all of them. nullopt, with errno set, when it
// cannot be opened or a read fails.
std::optional<std::string> dos_read_file(std::string_view dos_path);
