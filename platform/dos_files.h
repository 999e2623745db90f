// The DOS view of POSIX directories: DOS paths found as DOS would find them,
// by their DOS form, over a file system whose names are neither
// case-insensitive nor 8.3. The one place (with the directory services of
// dos_dirs.h) where a DOS path meets the file system by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The POSIX path of an existing entry named by a DOS path, for reading: the
// exact name first, else the first entry (byte order) of that directory that
// has a DOS shape and whose DOS form equals the DOS form of the last
// component. Every directory on the way is found the same way ("SRC\LIB"
// finds src/Lib). nullopt when there is none.
std::optional<std::string> dos_lookup(std::string_view dos_path);

// The existing entry that creating, replacing, appending to, deleting or
// renaming by a DOS path touches: as dos_lookup finds it when the last
// component has a DOS shape; else only the entry with exactly those bytes
// ("a.txt.bak" never stands for a.txt, which is another file on POSIX).
// Directories on the way are found as dos_lookup finds them.
std::optional<std::string> dos_lookup_to_change(std::string_view dos_path);

// The POSIX path of a new entry named by a DOS path: its directories as
// dos_lookup finds them, the last component as written.
std::string dos_new_path(std::string_view dos_path);

// True when writing to destination would write the file that reading source
// reads: the entry dos_lookup_to_change finds for destination and the one
// dos_lookup finds for source have the same device and inode, symbolic links
// followed (so a hard link or a link is the same file; path strings are never
// compared). A device or a name that finds nothing is no file.
bool dos_same_file_named(std::string_view source, std::string_view destination);

// A stretch of work in which this program changes nothing on disk (reading
// a makefile, one program search): while one lives, a directory that the
// DOS view has read is not read again for lookups by DOS form as long as its
// stat stays the same, even when it changed too recently for its index to be
// trusted. Lookups by form then answer as of that read, as one look at the
// directory would. Outside such a stretch a directory changed in the last
// two seconds is read again for each lookup by form.
// full build 400, its directory just changed (bench CASES=fresh400): 576 -> 305 ms.
class DosNoWritesStretch {
public:
    // Starts the stretch, or joins the one that runs.
    DosNoWritesStretch();
    // Ends it when no other holds it.
    ~DosNoWritesStretch();
    DosNoWritesStretch(const DosNoWritesStretch&) = delete;
    DosNoWritesStretch& operator=(const DosNoWritesStretch&) = delete;
};

// What tells that a directory's names or a file's inode are as they were:
// device, inode and a time stamp in nanoseconds.
struct DosStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t time = 0;
    bool operator==(const DosStamp&) const = default;
};

// The directory that a DOS path's last component is looked up in, while the
// DOS view holds a trusted index of it (read when the directory's time stamp
// was more than two seconds old) and the directory has not changed since:
// while the stamp stays the same, so do its names. nullopt otherwise.
std::optional<DosStamp> dos_directory_stamp(std::string_view dos_path);

// A file by its POSIX path (links followed), with its status-change time:
// the stamp changes when the file's permissions, owner or contents do.
std::optional<DosStamp> dos_file_stamp(const std::string& posix_path);

// The POSIX path to create for a DOS path: the entry dos_lookup_to_change
// finds, else dos_new_path.
std::string dos_create_path(std::string_view dos_path);

// DOS file attribute bits as find-first reports them.
constexpr std::uint8_t DOS_ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t DOS_ATTR_HIDDEN = 0x02;
constexpr std::uint8_t DOS_ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t DOS_ATTR_ARCHIVE = 0x20;

// What find-first reports of an entry.
struct DosFileInfo {
    std::uint8_t attribute = 0;  // DOS_ATTR_* bits
    std::uint16_t time = 0;      // DOS time and date words of its modification time
    std::uint16_t date = 0;
    std::uint32_t size = 0;  // in bytes, 0xFFFFFFFF for larger files
};

// Find first by path, attribute mask 0FFF7h: any entry, directories and
// dot-files included, found as dos_lookup finds it. False when there is none.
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
// files with a DOS shape only, in byte order of their POSIX names, each DOS
// form once.
std::vector<DosDirEntry> dos_search_directory();

// A file's state before something may change it (a command making its
// target), to tell afterwards whether it was created or changed. Taken by
// the exact name alone, so it costs one look at the file.
struct DosFileMark {
    std::string path;                   // the DOS path as a POSIX path
    std::optional<std::int64_t> mtime;  // its modification time (ns), when it existed
    std::int64_t taken_at = 0;          // when the mark was taken (ns, file-system clock)
};

// The mark of the file a DOS path names as written, now.
DosFileMark dos_mark_file(std::string_view dos_path);

// The POSIX path of the entry the DOS path (the one marked) names now, when
// that entry was created or changed since the mark: the marked file with
// another modification time, or it or an entry of the same DOS form that
// appeared or changed after the mark was taken. nullopt otherwise.
std::optional<std::string> dos_changed_since(std::string_view dos_path, const DosFileMark& mark);

// Deletes the file a DOS path names (dos_lookup_to_change; never a
// directory). The POSIX path of the entry deleted, or nullopt when there was
// none or it could not be.
std::optional<std::string> dos_delete(std::string_view dos_path);
