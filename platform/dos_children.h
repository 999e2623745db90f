// Programs running side by side, for make -j: a program started with
// dos_start runs while this process goes on, with the standard handles it is
// given; what it writes to standard output and error goes, as a rule, to a
// spool (below). While any such program runs, signals are dealt with as
// while a program of dos_exec runs: a break is the programs', and SIGTERM,
// SIGHUP and SIGQUIT (after dos_pass_ending_signals) are passed on to every
// one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// At most this many programs started with dos_start run at once.
constexpr int DOS_MAX_CHILDREN = 64;

// A DosChildHandles field that is not a handle of this process: the program
// shares this process's own.
constexpr int DOS_INHERIT = -1;

// The standard handles of a program started with dos_start. A handle given
// stays the caller's, to close once dos_start has returned.
struct DosChildHandles {
    int input = DOS_INHERIT;
    int output = DOS_INHERIT;
    int error = DOS_INHERIT;
};

// A spool: a temporary file without a name (in TMPDIR, else /tmp) that
// takes what programs write to a standard handle, and this process's own
// text between them, to be copied out later. Nothing of it is held in
// memory, so memory does not grow with what the programs write; and since
// no pipe is involved, a program left running in the background may go on
// writing to it after the program that started it has ended.
class DosSpool {
public:
    DosSpool() = default;
    ~DosSpool();
    DosSpool(DosSpool&& other) noexcept;
    DosSpool& operator=(DosSpool&& other) noexcept;
    DosSpool(const DosSpool&) = delete;
    DosSpool& operator=(const DosSpool&) = delete;

    // Creates the file: true, or false with errno set (nothing held then).
    bool open();
    // True from a successful open until close.
    bool is_open() const { return read_ >= 0; }
    // The handle to give programs as their output or error (appending), or
    // -1 once end_writing has been called.
    int write_handle() const { return write_; }
    // Appends this process's own text. False when it cannot be written.
    bool write(std::string_view text);
    // This process writes no more to it; programs holding it may.
    void end_writing();
    // Hands what has been written since the last call to put, piece by
    // piece from a buffer of fixed size. False as soon as put returns false.
    bool copy_new(bool (*put)(std::string_view bytes));
    // Once end_writing has been called: true while another process still
    // has the file open for writing (a program left running in the
    // background). False when the system cannot tell.
    bool written_by_others() const;
    // The handles this spool holds: 2 while it is written, 1 after.
    int handles_held() const { return (write_ >= 0) + (read_ >= 0); }
    // Closes it; what was not copied is lost.
    void close();

private:
    int write_ = -1;
    int read_ = -1;
    std::uint64_t copied_ = 0;
};

// Starts the program at program_path as dos_exec does, with the given
// standard handles, without waiting. A process id (> 0), or -1 when it
// cannot be started (errno set; EAGAIN when DOS_MAX_CHILDREN run).
int dos_start(std::string_view program_path, const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const DosChildHandles& handles);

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
    int id = -1;          // as dos_start gave it
    int return_word = 0;  // as dos_return_word gives it
};

// Waits until a program started with dos_start has ended. false when none
// is running.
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

// The number of columns of the terminal a handle is, or 0 when it is none
// or does not say.
int dos_terminal_width(int handle);
