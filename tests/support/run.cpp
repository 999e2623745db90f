#include "tests/support/run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace testing_support {

std::string bin_path(std::string_view program) { return std::string(BIN_DIR) + "/" + std::string(program); }

std::vector<std::string> base_env() { return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp", "LANG=C"}; }

namespace {

// A copy of a program in a directory of its own that every user may enter,
// for a run as another user: the checkout that holds the build may lie in a
// directory only its owner can enter (as mktemp -d makes them).
class ReachableCopy {
public:
    explicit ReachableCopy(const std::string& program) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/dostools-run.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
            return;
        }
        directory_ = pattern;
        std::string copy = directory_ + "/" + std::filesystem::path(program).filename().string();
        std::error_code ec;
        std::filesystem::copy_file(program, copy, ec);
        if (ec || chmod(directory_.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot copy " << program << " to " << copy << ": " << ec.message();
            return;
        }
        path_ = copy;
    }
    ~ReachableCopy() {
        std::error_code ec;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ec);
    }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;

    // The copy, or empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string directory_;
    std::string path_;
};

}  // namespace

namespace {

// Pointers to the strings, then a null: an argv or envp for execve.
std::vector<char*> null_terminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Opens path for writing onto handle; false when it cannot.
bool write_to_file(const std::string& path, int handle) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, handle) < 0) return false;
    close(fd);
    return true;
}

// The child's side of start: its handles, limits, directory, user and
// signals as the options say, then the program. Ends with 126 when it cannot
// set them up, 127 when the program cannot be started.
[[noreturn]] void become(const std::string& program, char* const* argv, char* const* envp, const RunOptions& options,
                         const int in_pipe[2], const int out_pipe[2], const int err_pipe[2]) {
    if (options.own_group) {
        setpgid(0, 0);
        // A signal that dumps core (SIGQUIT) leaves no core file behind.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (options.merge_error) dup2(out_pipe[1], 2);
    if (!options.output_path.empty() && !write_to_file(options.output_path, 1)) _exit(126);
    if (!options.error_path.empty() && !write_to_file(options.error_path, 2)) _exit(126);
    if (options.descriptor_limit != 0) {
        close_range(3, ~0U, 0);
        rlimit limit{static_cast<rlim_t>(options.descriptor_limit), static_cast<rlim_t>(options.descriptor_limit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    if (options.address_space_limit != 0) {
        rlimit limit{options.address_space_limit, options.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.gid != -1 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.gid)) != 0)) _exit(126);
    if (options.uid != -1 && setuid(static_cast<uid_t>(options.uid)) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    for (int sig : options.ignored_signals) signal(sig, SIG_IGN);
    execve(program.c_str(), argv, envp);
    _exit(127);
}

}  // namespace

Started start(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
              const std::string& argv0) {
    Started started;
    started.program = program;
    // A program may end without reading its input; writing the rest must
    // then fail with EPIPE rather than kill the test.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return started;
    }

    std::vector<std::string> argv_strings;
    argv_strings.push_back(argv0.empty() ? program : argv0);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv = null_terminated(argv_strings);

    std::vector<std::string> env_strings;
    if (options.inherit_env)
        for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.insert(env_strings.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp = null_terminated(env_strings);

    pid_t pid = fork();
    if (pid == 0) become(program, argv.data(), envp.data(), options, in_pipe, out_pipe, err_pipe);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) close(fd);
        return started;
    }
    // Set on both sides, so that a signal to the group cannot come before it exists.
    if (options.own_group) setpgid(pid, pid);
    started.pid = pid;
    started.group = options.own_group;
    started.input = in_pipe[1];
    // What goes to a file (or, merged, with the output) comes through no
    // pipe: this side has nothing to read there.
    started.output = out_pipe[0];
    started.error = err_pipe[0];
    if (!options.output_path.empty()) {
        close(started.output);
        started.output = -1;
    }
    if (!options.error_path.empty() || options.merge_error) {
        close(started.error);
        started.error = -1;
    }
    return started;
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;

int milliseconds_to(Deadline deadline) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
}

void kill_started(const Started& started) { kill(started.group ? -started.pid : started.pid, SIGKILL); }

// Feeds input and drains both outputs together, so that no side blocks on
// a full pipe, until both outputs have ended. False when the deadline came
// first (the program is killed).
bool collect(Started& started, const std::string& input, Deadline deadline, RunResult& result) {
    std::size_t written = 0;
    if (input.empty() && started.input >= 0) {
        close(started.input);
        started.input = -1;
    } else if (started.input >= 0) {
        fcntl(started.input, F_SETFL, O_NONBLOCK);
    }
    while (started.output >= 0 || started.error >= 0) {
        pollfd fds[3];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (started.output >= 0) {
            out_index = n;
            fds[n++] = {started.output, POLLIN, 0};
        }
        if (started.error >= 0) {
            err_index = n;
            fds[n++] = {started.error, POLLIN, 0};
        }
        if (started.input >= 0) {
            in_index = n;
            fds[n++] = {started.input, POLLOUT, 0};
        }
        int remaining = milliseconds_to(deadline);
        if (remaining <= 0) {
            kill_started(started);
            return false;
        }
        int ready = poll(fds, n, remaining);
        if (ready < 0 && errno == EINTR) continue;
        char buffer[65536];
        auto drain = [&](int index, int& fd, std::string& into) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        };
        drain(out_index, started.output, result.out);
        drain(err_index, started.error, result.err);
        if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(started.input, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
            if (written >= input.size()) {
                close(started.input);
                started.input = -1;
            }
        }
    }
    return true;
}

// Waits for the program's end, which may come after its outputs closed
// (or when they are files): looks soon, then less often. Its wait status;
// the program is killed when the deadline comes first (timed_out).
int wait_for_end(const Started& started, Deadline deadline, bool& timed_out) {
    int status = 0;
    for (useconds_t pause = 50; !timed_out; pause = std::min<useconds_t>(pause * 2, 10000)) {
        pid_t got = waitpid(started.pid, &status, WNOHANG);
        if (got == started.pid || (got < 0 && errno != EINTR)) return status;
        if (milliseconds_to(deadline) > 0) {
            usleep(pause);
            continue;
        }
        kill_started(started);
        timed_out = true;
    }
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

}  // namespace

RunResult finish(Started& started, const RunOptions& options) {
    RunResult result;
    if (started.pid < 0) return result;
    Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    bool timed_out = !collect(started, options.input, deadline, result);
    for (int* fd : {&started.input, &started.output, &started.error}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    int status = wait_for_end(started, deadline, timed_out);
    started.pid = -1;
    if (timed_out) ADD_FAILURE() << started.program << " timed out";
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

RunResult run(const std::string& given_program, const std::vector<std::string>& args, const RunOptions& options,
              const std::string& argv0) {
    std::optional<ReachableCopy> copy;
    if (options.uid != -1) copy.emplace(given_program);
    const std::string& program = copy && !copy->path().empty() ? copy->path() : given_program;
    Started started = start(program, args, options, argv0);
    return finish(started, options);
}

RunResult run_short_of_memory(const std::string& program, const std::vector<std::string>& args, RunOptions options,
                              int success_status) {
    constexpr std::size_t PAGE = 4096;
    std::size_t fails = 16 * PAGE, succeeds = std::size_t{1} << 30;
    options.address_space_limit = succeeds;
    RunResult at_fails, at_succeeds = run(program, args, options);
    if (at_succeeds.status != success_status) {
        ADD_FAILURE() << program << " fails even with 1 GiB: " << at_succeeds.err;
        return at_succeeds;
    }
    while (succeeds - fails > PAGE) {
        options.address_space_limit = (fails + (succeeds - fails) / 2) / PAGE * PAGE;
        RunResult r = run(program, args, options);
        if (r.status == success_status) {
            succeeds = options.address_space_limit;
        } else {
            fails = options.address_space_limit;
            at_fails = r;
        }
    }
    return at_fails;
}

bool failed_to_load(const RunResult& result) {
    return result.status == 127 || result.err.find("error while loading shared libraries") != std::string::npos ||
           result.err.find("Fatal glibc error") != std::string::npos;
}

bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

namespace {

// Every TempDir of one test process lies in a directory of that process's
// own, removed when it ends. A death test's child inherits the directory
// (through the environment when it starts afresh) and may end without
// destructors or by a signal, so its TempDirs would otherwise stay behind.
constexpr const char* ROOT_VARIABLE = "DOSTOOLS_TEST_ROOT";

struct TempRoot {
    std::string path = std::filesystem::temp_directory_path().string();
    pid_t owner = 0;  // only the process that made it removes it
    TempRoot() {
        if (const char* inherited = std::getenv(ROOT_VARIABLE)) {
            path = inherited;
            return;
        }
        std::string pattern = path + "/dostools.XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        owner = getpid();
        setenv(ROOT_VARIABLE, path.c_str(), 1);
    }
    ~TempRoot() {
        std::error_code ec;
        if (owner == getpid()) std::filesystem::remove_all(path, ec);
    }
};

const std::string& temp_root() {
    static const TempRoot root;
    return root.path;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = temp_root() + "/dostools.XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes, std::optional<std::time_t> mtime) const {
    std::filesystem::path p = file(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) ADD_FAILURE() << "cannot write " << p;
    if (mtime) set_mtime(name, *mtime);
}

void TempDir::write_executable(std::string_view name, std::string_view text) const {
    write(name, text);
    chmod(file(name).c_str(), 0755);
}

void TempDir::set_mtime(std::string_view name, std::time_t mtime) const {
    timeval times[2] = {{mtime, 0}, {mtime, 0}};
    if (lutimes(file(name).c_str(), times) != 0) ADD_FAILURE() << "utimes " << name;
}

void TempDir::mkdir(std::string_view name) const { std::filesystem::create_directories(file(name)); }

void TempDir::make_files(const std::vector<std::string>& names) const {
    for (const std::string& f : names) {
        if (f.back() == '/')
            mkdir(f.substr(0, f.size() - 1));
        else if (f.back() == '*')
            write_executable(f.substr(0, f.size() - 1), "#!/bin/sh\n");
        else
            write(f, "data\n");
    }
}

bool TempDir::exists(std::string_view name) const {
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream f(file(name), std::ios::binary);
    if (!f) {
        ADD_FAILURE() << "missing file " << name;
        return {};
    }
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> TempDir::files() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

GroupRun::GroupRun(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
                   const std::string& argv0)
    : options_(options) {
    options_.input.clear();
    options_.output_path = files_.file("out");
    options_.error_path = files_.file("err");
    options_.merge_error = false;
    options_.own_group = true;
    started_ = start(program, args, options_, argv0);
}

int GroupRun::finish() { return testing_support::finish(started_, options_).status; }

}  // namespace testing_support
