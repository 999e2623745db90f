// MS-DOS service equivalents on POSIX. Code above platform/ reaches the
// file system, processes and the environment only through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

// ---- The DOS view of directories -------------------------------------------

// A DOS path with its drive mapped (dos_map_drive) and '\' turned into '/'.
std::string dos_posix_path(std::string_view dos_path);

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
// trusted, and a directory whose trusted index was found current is not
// looked at again at all. Lookups then answer as of that read or look, as
// one look at the directory would. Outside such a stretch a directory
// changed in the last two seconds is read again for each lookup by form.
class DosViewSnapshot {
public:
    DosViewSnapshot();
    ~DosViewSnapshot();
    DosViewSnapshot(const DosViewSnapshot&) = delete;
    DosViewSnapshot& operator=(const DosViewSnapshot&) = delete;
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
// files with a DOS shape only, in byte order of their POSIX names, each DOS
// form once.
std::vector<DosDirEntry> dos_search_directory();

// A file's state before something may change it (a command making its
// target), to tell afterwards whether it was created or changed. Taken by
// the exact name alone, so it costs one look at the file.
struct DosFileMark {
    std::string path;                    // the DOS path as a POSIX path
    std::optional<std::int64_t> mtime;   // its modification time (ns), when it existed
    std::int64_t taken_at = 0;           // when the mark was taken (ns, file-system clock)
};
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

// ---- Wildcards and drives -------------------------------------------------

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

// ---- Searches by pattern and directories ----------------------------------
//
// Calls that fail return -1 (or nullopt, false) and leave errno set.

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

// The devices a DOS name can stand for: NUL or CON as its last component, in
// either case, with any extension, in any directory ("nul", "c:\dev\NUL.TXT"),
// when that component has a DOS shape. "nul.txt.orig" and "con.tar.gz" could
// not be DOS names: they are files.
enum DosDevice { DEVICE_NONE, DEVICE_NUL, DEVICE_CON };
DosDevice dos_device(std::string_view dos_path);

// A handle on a device: NUL reads as empty and takes any write; CON is this
// program's standard input (reading) or output (writing). A handle or -1.
int dos_open_device(DosDevice device, bool for_writing);

// DOS time and date words of a modification time (seconds since the epoch),
// in local time, seconds halved, clamped to 1980-01-01 .. 2043-12-31 23:59:58.
void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

// The date and time now, in local time, as DOS's get-date and get-time
// services give them.
struct DosNow {
    int year;        // e.g. 1988
    int month;       // 1-12
    int day;         // 1-31
    int weekday;     // 0 Sunday ... 6 Saturday
    int hour;        // 0-23
    int minute;      // 0-59
    int second;      // 0-59 (60 in a leap second)
    int hundredths;  // 0-99
};
DosNow dos_now();

// DOS file attribute bits as find-first reports them.
constexpr std::uint8_t DOS_ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t DOS_ATTR_HIDDEN = 0x02;
constexpr std::uint8_t DOS_ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t DOS_ATTR_ARCHIVE = 0x20;

// ---- Handles, programs and the environment ---------------------------------
//
// Handles are POSIX file descriptors: every call that makes one hands out the
// lowest free number, as DOS does. File names go through the DOS view above.
// Calls that fail return -1 (or false) and leave errno set.

// Opens an existing file for reading; directories are refused. A handle or -1.
int dos_open_read(std::string_view dos_path);

// The same, for a handle this program keeps for itself: started programs do
// not inherit it (close-on-exec from the start). A handle or -1.
int dos_open_read_kept(std::string_view dos_path);

// Opens an existing file (dos_lookup_to_change) for writing, keeping its
// contents. A handle or -1.
int dos_open_write(std::string_view dos_path);

// Creates a file, or cuts the existing one (DOS view) to length 0. A handle or -1.
int dos_create(std::string_view dos_path);

// Closes a handle. 0 or -1.
int dos_close(int handle);

// A second handle for the same open file, kept from started programs
// (close-on-exec): for handles the program saves for itself. A handle or -1.
int dos_duplicate(int handle);

// Makes target (0 or 1 in practice) refer to the file of handle; target is
// inherited by started programs. 0 or -1.
int dos_force_duplicate(int handle, int target);

// Moves a handle's position to the end of its file (nothing to do for a
// pipe or a terminal). 0 or -1.
int dos_seek_end(int handle);

// How a redirection or a program opens a file that it is named for its
// input or output.
enum DosOpenMode {
    DOS_OPEN_READ,     // an existing file ("<")
    DOS_OPEN_REPLACE,  // created, or an existing one cut to length 0 (">")
    DOS_OPEN_APPEND,   // an existing file at its end, else a new one (">>")
};

// Opens the file a DOS path names in that mode: NUL and CON (dos_device) are
// the devices, other names go through the DOS view (dos_open_read, dos_create,
// dos_open_write). A handle or -1.
int dos_open_redirection(std::string_view dos_path, DosOpenMode mode);

// Results of dos_redirect besides 0.
constexpr int DOS_NO_FREE_HANDLE = -1;  // the standard handle could not be saved: nothing changed
constexpr int DOS_NOT_OPENED = -2;      // the file could not be opened: the standard handle is as it was

// Gives a standard handle (0 or 1) to the file a DOS path names, as DOS
// redirects a command: the handle is saved in `saved` (kept from started
// programs) and given up before the file is opened, so the file takes its
// number and the redirection needs one free handle, as on DOS. CON stands for
// what the standard handle was. 0, or a result above with errno set (saved
// is then -1).
int dos_redirect(int standard, std::string_view dos_path, DosOpenMode mode, int& saved);

// Gives a redirected standard handle back its saved file and closes the
// saved handle (saved becomes -1); nothing when saved is -1.
void dos_restore_handle(int standard, int& saved);

// Reads up to size bytes, stopping early only at the end of the file.
// The number of bytes read, or -1.
long dos_read(int handle, void* buffer, std::size_t size);

// Writes size bytes, going on after a partial write. The number written
// (short only on a failure), or -1.
long dos_write(int handle, const void* buffer, std::size_t size);

// True when the file can be opened for reading (directories count as missing).
bool dos_file_readable(std::string_view dos_path);

// True when the path names a regular file (links followed) with execute
// permission: a POSIX program file.
bool dos_is_program_file(std::string_view dos_path);

// Starts the program at program_path (DOS view) with argv (argv[0] the name
// as written) and exactly the environment entries env ("NAME=value", and the
// command entry "=..." as it stands), and waits for it. A file the system
// refuses as not executable in its format but marked executable runs through
// /bin/sh. Standard output and error are flushed first; the child starts with
// SIGINT at its default action (ignored when this process inherited it
// ignored), and this process ignores SIGINT while it runs. SIGCHLD is set to
// its default action before the first program starts.
// -1 when the program cannot be started, else its return word.
int dos_exec(std::string_view program_path, const std::vector<std::string>& argv,
             const std::vector<std::string>& env);

// The same with argv and env as null-terminated arrays, used as they stand,
// and the program as a POSIX path that the DOS view or the program search
// has given (it is not looked up again): for a caller that starts programs
// often and keeps its arrays from one start to the next.
int dos_exec_arrays(const std::string& posix_path, char* const* argv, char* const* env);

// Runs a pipeline: stage(i) for each i, each in a process of its own forked
// from this one, the standard output of each going through a pipe to the
// standard input of the next; the first reads this program's standard input,
// the last writes its standard output. What stage(i) returns is the return
// word its process ends with (dos_end_process). Waits for every stage; the
// return word of the last, or -1 when a stage could not be started. While it
// runs this process ignores SIGINT, as dos_exec does.
int dos_pipeline(std::size_t stages, const std::function<int(std::size_t)>& stage);

// Ends this process, standard streams flushed, as a program with that return
// word ends: with its exit code, or by the signal it names.
[[noreturn]] void dos_end_process(int return_word);

// Return word of an ended program: its exit code; death by SIGINT 0x100;
// death by another signal 0x200 + the signal number.
int dos_return_word(int wait_status);

// The command interpreter: COMSPEC of the environment when it is set and not
// empty, else the system's own interpreter doscmd in the directory of this
// program's executable, else /bin/sh.
std::string dos_interpreter();

// Runs one line through dos_interpreter() as {interpreter, "-c", line} with
// dos_environment(). -1 when it cannot be started, else its return word.
int dos_run_interpreter(std::string_view line);

// The character that introduces the command interpreter's options.
char dos_switch_character();

// The environment this program was started with, up to (not including) its
// first entry that begins with "=".
const std::vector<std::string>& dos_environment();

// The value of name in dos_environment(), or nullopt.
std::optional<std::string> dos_getenv(std::string_view name);

// Sets name to value in dos_environment(), as the command interpreter's SET
// does: an entry of that name is removed and the new one goes at the end; an
// empty value only removes it.
void dos_set_environment(std::string_view name, std::string_view value);

// Installs the break handler: SIGINT ends the process at once with status
// 255, nothing flushed, except while a program started by dos_exec runs (the
// break is that program's). A SIGINT inherited as ignored stays ignored.
// SIGCHLD gets its default action. It stays for the whole run.
void dos_catch_break();

// For an interactive command interpreter: from now on SIGINT does not end
// this process; while a program started by dos_exec runs, the break is that
// program's. A SIGINT inherited as ignored stays ignored. SIGCHLD gets its
// default action.
void dos_survive_break();

// True when a break (SIGINT) has reached this process since the last
// dos_clear_break without ending it: after dos_survive_break, or while a
// program started by dos_exec ran (whether or not it ended the program).
bool dos_break_pending();
void dos_clear_break();

// From now on SIGTERM, SIGHUP and SIGQUIT that reach this process while a
// program started by dos_exec runs are passed on to that program (at other
// times they act as they did; inherited as ignored, they stay ignored).
// dos_exec still returns when the program ends; dos_ending_signal() then
// gives the signal, and the caller, once it has dealt with the command,
// ends with dos_end_by_signal.
void dos_pass_ending_signals();

// The signal passed on to a program so far, or 0.
int dos_ending_signal();

// Ends the process by sig as its default action does, standard output
// flushed first.
[[noreturn]] void dos_end_by_signal(int sig);

// True when a return word tells of a program ended by SIGINT, SIGTERM,
// SIGHUP or SIGQUIT: a command interrupted.
bool dos_interrupted(int return_word);

// ---- Programs running side by side -----------------------------------------
//
// For make -j: a program started with dos_start runs while this process goes
// on. What it writes to a collected standard handle goes through a pipe and
// comes back from dos_wait_any once the program has ended. While any such
// program runs, signals are dealt with as while a program of dos_exec runs:
// a break is the programs', and SIGTERM, SIGHUP and SIGQUIT (after
// dos_pass_ending_signals) are passed on to every one of them.

// At most this many programs started with dos_start run at once.
constexpr int DOS_MAX_CHILDREN = 64;

// Values of a DosChildHandles field besides a handle of this process.
constexpr int DOS_INHERIT = -1;    // the program shares this process's own
constexpr int DOS_COLLECT = -2;    // what the program writes there is collected
constexpr int DOS_AS_OUTPUT = -3;  // error only: collected in one stream with
                                   // a collected output, as output

// The standard handles of a program started with dos_start. A handle given
// stays the caller's, to close once dos_start has returned.
struct DosChildHandles {
    int input = DOS_INHERIT;
    int output = DOS_COLLECT;
    int error = DOS_COLLECT;
};

// A stretch of what a program wrote to one collected handle (1 or 2).
// A program's pieces come in the order they arrived.
struct DosOutputPiece {
    int handle;
    std::string bytes;
};

// Appends bytes for handle, to the last piece when that has the same handle.
void dos_append_output(std::vector<DosOutputPiece>& output, int handle, std::string_view bytes);

// Starts the program at program_path as dos_exec does, with the given
// standard handles, without waiting; this process holds a handle for each
// collected one while it runs. A process id (> 0), or -1 when it cannot be
// started (errno set; EAGAIN when DOS_MAX_CHILDREN run).
int dos_start(std::string_view program_path, const std::vector<std::string>& argv,
              const std::vector<std::string>& env, const DosChildHandles& handles);

// The same with argv and env as null-terminated arrays, used as they stand,
// and the program as a POSIX path that the program search has given (it is
// not looked up again), as dos_exec_arrays takes them.
int dos_start_arrays(const std::string& posix_path, char* const* argv, char* const* env,
                     const DosChildHandles& handles);

// Starts one line through the command interpreter, as dos_run_interpreter
// runs it, with the given standard handles, without waiting. As dos_start.
int dos_start_interpreter(std::string_view line, const DosChildHandles& handles);

// A program started with dos_start that has ended.
struct DosEnded {
    int id = -1;                          // as dos_start gave it
    int return_word = 0;                  // as dos_return_word gives it
    std::vector<DosOutputPiece> output;   // all it wrote to collected handles
};

// Waits until a program started with dos_start has ended, collecting what
// every running one writes meanwhile. false when none is running.
bool dos_wait_any(DosEnded& ended);

// Programs started with dos_start that dos_wait_any has not given back.
int dos_running();

// True when the two handles refer to the same file (a terminal, a pipe, a
// file given twice), so that what goes to either keeps one order.
bool dos_same_file(int a, int b);

// How many handles this process may have open at once.
int dos_handle_limit();

// The number of processors online (at least 1).
int dos_processor_count();
