// Handles, programs and the environment: file handles as DOS hands them
// out, programs started and waited for, the command interpreter, the
// environment this program started with, and the break.
//
// Handles are POSIX file descriptors: every call that makes one hands out the
// lowest free number, as DOS does. File names go through the DOS view
// (dos_files.h).
// Calls that fail return -1 (or false) and leave errno set.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
int dos_exec(std::string_view program_path, const std::vector<std::string>& argv, const std::vector<std::string>& env);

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

// The absolute path of this program's own file (links resolved), or "" when
// the system cannot tell.
std::string dos_own_executable();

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

// Forgets the breaks that dos_break_pending has told of.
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
