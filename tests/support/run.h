// End-to-end test support: a fresh temporary directory per case and a way to
// run a built program in it with chosen arguments, environment and input.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Path of a built program in build/bin.
std::string bin_path(std::string_view program);

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number
};

struct RunOptions {
    std::string cwd;                      // empty: the current directory
    std::vector<std::string> env;         // raw entries, passed as they are
    std::string input;                    // standard input (a pipe)
    bool inherit_env = false;             // start from this process's environment
    int timeout_seconds = 30;             // the child is killed after this
    int uid = -1;                         // when not -1 (as root): run as this user and gid,
    int gid = -1;                         // with no supplementary groups, from a copy of the
                                          // program that every user can reach (the program
                                          // alone: nothing beside it comes along)
    std::string output_path;              // standard output to this file instead (out stays empty)
    bool merge_error = false;             // standard error into out, as 2>&1 does
    std::size_t address_space_limit = 0;  // bytes; 0: no limit
    int descriptor_limit = 0;             // open descriptors; 0: no limit (and 0, 1, 2 the only ones)
    std::vector<int> ignored_signals;     // inherited as ignored, as from a shell's background job
    std::string error_path;               // standard error to this file instead (err stays empty)
    bool own_group = false;               // in a process group of its own, as a shell's job control
                                          // starts it, and with no core file on a crash
};

// Runs program (a path) with argv[0] = argv0 (or the program path when empty)
// and the given arguments; collects both outputs and the status: start, then
// finish.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {},
              const std::string& argv0 = "");

// A program that start has started, for finish to wait for.
struct Started {
    int pid = -1;        // -1 when it could not be started (the test has failed)
    int input = -1;      // this side of the pipe to its standard input, or -1
    int output = -1;     // this side of the pipe from its standard output, or -1 (a file)
    int error = -1;      // this side of the pipe from its standard error, or -1 (a file)
    bool group = false;  // it leads a process group of its own
    std::string program;
};

// Starts program as run does, every option but the user's (uid and gid
// need a copy of the program that run makes) and the input, which finish
// feeds.
Started start(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
              const std::string& argv0 = "");

// Feeds options.input to a started program, collects what it writes through
// its pipes, and waits for its end (status: exit status, or 128 + signal
// number); after options.timeout_seconds it is killed, its whole group when
// it leads one, and the test fails.
RunResult finish(Started& started, const RunOptions& options);

// The run of program under the largest address-space limit (to a page) at
// which it no longer ends with success_status: where memory first runs out.
RunResult run_short_of_memory(const std::string& program, const std::vector<std::string>& args, RunOptions options,
                              int success_status = 0);

// True when the system could not even load the program (its libraries or
// their memory), which happens before any of the program's own code runs.
bool failed_to_load(const RunResult& result);

// True in a build with AddressSanitizer, whose programs cannot run under an
// address-space limit.
bool sanitized_build();

// A temporary directory removed with everything in it at the end of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const;  // path + "/" + name

    // Writes bytes to name (creating parent directories); with mtime set, the
    // file's modification time becomes that many seconds since the epoch.
    void write(std::string_view name, std::string_view bytes, std::optional<std::time_t> mtime = std::nullopt) const;
    void write_executable(std::string_view name, std::string_view text) const;
    void set_mtime(std::string_view name, std::time_t mtime) const;
    void mkdir(std::string_view name) const;
    // Makes each file of the list: a name ending in '*' is an executable
    // script, one ending in '/' a directory, any other a small data file.
    void make_files(const std::vector<std::string>& names) const;
    bool exists(std::string_view name) const;
    std::string read(std::string_view name) const;  // fails the test when missing
    std::vector<std::string> files() const;         // names in this directory, sorted

private:
    std::string path_;
};

// A program started in a process group of its own, as a shell's job
// control starts it, so that a signal can reach it alone or, as from the
// terminal, it and its children together. Its outputs go to files.
class GroupRun {
public:
    // Starts program as start() does, options.own_group set, no input.
    GroupRun(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
             const std::string& argv0 = "");
    GroupRun(const GroupRun&) = delete;
    GroupRun& operator=(const GroupRun&) = delete;

    int pid() const { return started_.pid; }
    // Waits for the end as finish() does: the exit status, or 128 + signal
    // number.
    int finish();
    std::string out() const { return files_.read("out"); }
    std::string err() const { return files_.read("err"); }

private:
    TempDir files_;
    RunOptions options_;
    Started started_;
};

// A minimal environment: PATH of the system, HOME, LANG=C.
std::vector<std::string> base_env();

}  // namespace testing_support
