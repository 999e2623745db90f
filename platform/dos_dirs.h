// Searches by pattern and the directory services of the DOS view: find
// first / find next with wildcards, directories made, removed and changed
// to, files renamed, free space, the devices NUL and CON.
//
// Calls that fail return -1 (or nullopt, false) and leave errno set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

// One entry that a search by pattern found.
struct DosFound {
    std::string name;  // as it stands in its directory
    std::string path;  // the POSIX path to reach it
    DosFileInfo info;
};

// Find first / find next: the entries that a DOS path whose last component
// may hold wildcards names. Without wildcards, the one entry dos_lookup
// finds (dos_lookup_to_change, when to_change: the entries that deleting or
// renaming by the name touches). With them, the entries of that directory that have a DOS shape and
// are not hidden (dot-files), whose names match (dos_wildcard_match), in
// byte order of their names, each DOS form once. Regular files (links
// followed), and directories too when with_directories; then "." and ".."
// come first where they match, except in the root of a drive. The directory
// is found as dos_lookup finds it.
std::vector<DosFound> dos_find_all(std::string_view dos_pattern, bool with_directories, bool to_change = false);

// The absolute POSIX path of an existing entry, links resolved, or nullopt.
std::optional<std::string> dos_true_name(std::string_view dos_path);

// The current directory as an absolute POSIX path ("" when it is unknown).
std::string dos_current_directory();

// Makes the directory that the DOS view finds the current one. 0 or -1.
int dos_change_directory(std::string_view dos_path);

// Creates a directory as written (dos_new_path); -1 (EEXIST) when
// dos_lookup_to_change finds an entry of that name already. 0 or -1.
int dos_make_directory(std::string_view dos_path);

// Removes the (empty) directory that dos_lookup_to_change finds. 0 or -1.
int dos_remove_directory(std::string_view dos_path);

// Renames the entry that dos_lookup_to_change finds to `to` as written
// (dos_new_path). An existing entry of that name (dos_lookup_to_change) is
// never replaced (EEXIST), unless it is the same file under another spelling
// (a change of letter case). 0 or -1.
int dos_rename(std::string_view from, std::string_view to);

// The bytes free to this user on the file system holding dos_path.
std::optional<std::uint64_t> dos_disk_free(std::string_view dos_path);

// Gives destination (the file written: dos_lookup_to_change) the
// modification time of source, as COPY keeps it, and, when destination was
// just created, source's execute permission (less the umask). False when
// either cannot be found or changed.
bool dos_copy_stamp(std::string_view source, std::string_view destination, bool created);

// True when the handle is a terminal.
bool dos_is_terminal(int handle);

// The devices a DOS name can stand for.
enum DosDevice { DEVICE_NONE, DEVICE_NUL, DEVICE_CON };

// The device a DOS path names: NUL or CON as its last component, in either
// case, with any extension, in any directory ("nul", "c:\dev\NUL.TXT"), when
// that component has a DOS shape. "nul.txt.orig" and "con.tar.gz" could not
// be DOS names: they are files.
DosDevice dos_device(std::string_view dos_path);

// A handle on a device: NUL reads as empty and takes any write; CON is this
// program's standard input (reading) or output (writing). A handle or -1.
int dos_open_device(DosDevice device, bool for_writing);
