// MS-DOS service equivalents on POSIX. Code above platform/ reaches the
// file system, processes and the environment only through this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- The DOS view of directories -------------------------------------------

// DOS form of one POSIX name: split at the first '.', 8 + 3 characters,
// A-Z lower-cased. "Main.C" -> "main.c", "averylongname.cpp1" -> "averylon.cpp".
std::string dos_form(std::string_view name);

// True when a POSIX name could be a DOS name as it stands, case aside: a
// base of 1-8 characters, at most one dot and an extension of 0-3, no blank
// or control character. Only such names match by their DOS form; others
// ("title.ptx.bak", "CMakeLists.txt") are found by their exact bytes alone.
bool dos_has_shape(std::string_view name);

// A DOS path with '\' turned into '/' (a drive prefix such as "c:" is kept).
std::string dos_posix_path(std::string_view dos_path);

// The POSIX path of an existing entry named by a DOS path: the exact name
// first, else the first entry (byte order) of that directory that has a DOS
// shape and whose DOS form equals the DOS form of the last component.
// nullopt when there is none.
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

// Deletes the file a DOS path names (never a directory). The POSIX path of
// the entry deleted, or nullopt when there was none or it could not be.
std::optional<std::string> dos_delete(std::string_view dos_path);

// DOS time and date words of a modification time (seconds since the epoch),
// in local time, seconds halved, clamped to 1980-01-01 .. 2043-12-31 23:59:58.
void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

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

// Opens an existing file for writing, keeping its contents. A handle or -1.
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

// Reads up to size bytes, stopping early only at the end of the file.
// The number of bytes read, or -1.
long dos_read(int handle, void* buffer, std::size_t size);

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

// Return word of an ended program: its exit code; death by SIGINT 0x100;
// death by another signal 0x200 + the signal number.
int dos_return_word(int wait_status);

// The command interpreter: COMSPEC of the environment when it is set and not
// empty, else /bin/sh.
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

// Installs the break handler: SIGINT ends the process at once with status
// 255, nothing flushed, except while a program started by dos_exec runs (the
// break is that program's). A SIGINT inherited as ignored stays ignored.
// SIGCHLD gets its default action. It stays for the whole run.
void dos_catch_break();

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
