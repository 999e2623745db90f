// Programs running side by side, for make -j: a program started with
// dos_start runs while this process goes on. What it writes to a collected standard handle goes through a pipe and
// comes back from dos_wait_any once the program has ended. While any such
// program runs, signals are dealt with as while a program of dos_exec runs:
// a break is the programs', and SIGTERM, SIGHUP and SIGQUIT (after
// dos_pass_ending_signals) are passed on to every one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
