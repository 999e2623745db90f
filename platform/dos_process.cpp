// Handles, program start, the command interpreter, the start-up environment
// and the break handler, on POSIX.
#include "platform/dos_process.h"

#include "platform/dos_children.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/failures.h"
#include "platform/internal/lookup.h"
#include "platform/internal/signals.h"
#include "platform/internal/spawn.h"
#include "platform/return_word.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/startup.h"

extern char** environ;

std::string dos_read_path(std::string_view dos_path) {
    if (auto found = dos_lookup(dos_path)) return *found;
    return dos_posix_path(dos_path);
}

namespace {

int open_posix(const std::string& path, int flags) {
    int fd;
    do {
        fd = open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// The programs running: started by spawn_program (for dos_exec or
// dos_start) and not yet waited for, and whether one is being started. The
// signal handlers read it to pass a signal on; it changes only in
// add_running and program_ended, with their signals held. One slot more
// than dos_start may fill: the program dos_exec waits for.
volatile pid_t running_pids[DOS_MAX_CHILDREN + 1];
volatile sig_atomic_t running_count = 0;
volatile sig_atomic_t starting = 0;
// SIGTERM, SIGHUP or SIGQUIT passed on to the programs, or 0.
volatile sig_atomic_t passed_signal = 0;
// Set by dos_catch_break: a break while no program runs ends with 255.
volatile sig_atomic_t break_ends_with_255 = 0;
// Set by dos_survive_break: a break while no program runs does not end this one.
volatile sig_atomic_t break_survived = 0;
// A break came that did not end this process (dos_break_pending).
volatile sig_atomic_t break_pending = 0;
pid_t own_pid = 0;

bool programs_running() { return running_count > 0 || starting != 0; }

// A child started with vfork runs the handlers until execve: there the
// signal is simply the child's own.
bool in_child() { return getpid() != own_pid; }

void break_handler(int sig) {
    if (in_child()) return take_default_action(sig);
    // While a program runs the break is its own: from the terminal it has
    // reached the program as well. It is noted, for a caller that ends
    // what it runs on a break whatever the program made of it.
    if (programs_running() || break_survived) {
        break_pending = 1;
        return;
    }
    if (break_ends_with_255) _exit(255);
    take_default_action(sig);
}

void passing_handler(int sig) {
    if (in_child() || !programs_running()) return take_default_action(sig);
    passed_signal = sig;
    for (sig_atomic_t i = 0; i < running_count; ++i) kill(running_pids[i], sig);
}

void add_running(pid_t pid) {
    SignalsHeld held(requested_ending_signals());
    running_pids[running_count] = pid;
    running_count = running_count + 1;
}

}  // namespace

// Once per process, before the first program starts: waiting must work
// whatever SIGCHLD was inherited as, and a break while a program runs is the
// program's. A SIGINT inherited as ignored (a background job) stays ignored,
// for this process and the programs it starts.
void prepare_signals() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    own_pid = getpid();
    // A forked copy (not a vfork child) is a process of its own, without
    // programs of its own yet.
    pthread_atfork(nullptr, nullptr, [] {
        own_pid = getpid();
        running_count = 0;
    });
    default_signal(SIGCHLD);
    if (!signal_ignored(SIGINT)) catch_signal(SIGINT, break_handler);
}

namespace {

// Starts file with handles[i] (or this process's own, where -1) as its
// standard handle i. 0 or an errno value. vfork and execve directly:
// posix_spawn resets every signal's action in the child, a hundred system
// calls per command. The child needs no signal work of its own: execve gives
// caught signals their default action and keeps ignored ones ignored.
// full build of 400 commands: 595.9 -> 562.7 ms against posix_spawn (when it came; not measured again).
int spawn(pid_t& pid, const char* file, char* const* argv, char* const* envp, const int handles[3]) {
    // The child shares memory until execve: it writes only this, and calls
    // only async-signal-safe functions.
    volatile int exec_error = 0;
    starting = 1;
    pid_t child = vfork();
    if (child == 0) {
        // A handle below 3 could be overwritten by an earlier one of the
        // three: each such moves out of the way first.
        int from[3];
        for (int i = 0; i < 3; ++i) {
            from[i] = handles[i];
            if (from[i] >= 0 && from[i] < 3 && from[i] != i) from[i] = fcntl(from[i], F_DUPFD, 3);
        }
        for (int i = 0; i < 3; ++i) {
            if (from[i] == i)
                fcntl(i, F_SETFD, 0);
            else if (from[i] >= 0)
                dup2(from[i], i);
        }
        // The program has them as its standard handles only.
        for (int i = 0; i < 3; ++i)
            if (from[i] >= 3) close(from[i]);
        execve(file, argv, envp);
        exec_error = errno;
        _exit(127);
    }
    int rc = child < 0 ? errno : 0;
    if (child > 0 && exec_error != 0) {
        rc = exec_error;
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    if (rc == 0) {
        add_running(child);
        // A signal to pass on that came while the program was being started.
        if (int sig = passed_signal) kill(child, sig);
    }
    starting = 0;
    pid = child;
    return rc;
}

}  // namespace

std::vector<char*> null_terminated(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));  // execve writes nothing
    result.push_back(nullptr);
    return result;
}

bool executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

pid_t spawn_program(const std::string& path, char* const* argv, char* const* envp, const int handles[3]) {
    prepare_signals();
    if (running_count > DOS_MAX_CHILDREN) {
        errno = EAGAIN;
        return -1;
    }
    pid_t pid = -1;
    int rc = spawn(pid, path.c_str(), argv, envp, handles);
    if (rc == ENOEXEC && executable_file(path)) {
        // As POSIX shells do: an executable file the kernel cannot load is a
        // shell script. "./" keeps a name beginning with '-' from being an option.
        std::string script = path.find('/') == std::string::npos ? "./" + path : path;
        std::vector<char*> sh_argv{const_cast<char*>("/bin/sh"), script.data()};
        for (char* const* arg = argv[0] ? argv + 1 : argv; *arg; ++arg) sh_argv.push_back(*arg);
        sh_argv.push_back(nullptr);
        rc = spawn(pid, "/bin/sh", sh_argv.data(), envp, handles);
    }
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

int running_programs() { return running_count; }

pid_t running_program(int i) { return running_pids[i]; }

bool is_running_program(pid_t pid) {
    for (sig_atomic_t i = 0; i < running_count; ++i)
        if (running_pids[i] == pid) return true;
    return false;
}

void program_ended(pid_t pid) {
    SignalsHeld held(requested_ending_signals());
    for (sig_atomic_t i = 0; i < running_count; ++i) {
        if (running_pids[i] != pid) continue;
        running_pids[i] = running_pids[running_count - 1];
        running_count = running_count - 1;
        return;
    }
}

namespace {

// Starts path and waits; the return word, or -1 when it cannot be started.
int start_and_wait(const std::string& path, char* const* argv, char* const* envp) {
    flush_standard_output();
    std::fflush(stderr);

    const int own_handles[3] = {-1, -1, -1};
    pid_t pid = spawn_program(path, argv, envp, own_handles);
    if (pid < 0) return -1;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    program_ended(pid);
    return got == pid ? dos_return_word(status) : -1;
}

// Ends this process by sig's default action; with the exit status a shell
// gives that end where the default is not to end (a stop, then continued).
[[noreturn]] void end_by_default_action(int sig) {
    take_default_action(sig);
    _exit(128 + sig);
}

// Ends this process by the signal a return word names, as the program it
// came from ended; without a core file, which would belong to that program,
// not to this one.
[[noreturn]] void end_by_signal(int return_word) {
    int sig = dos_word_signal(return_word);
    if (sig <= 0 || sig >= NSIG) _exit(255);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    end_by_default_action(sig);
}

// Ends a process forked from this one as a program of that return word
// ends, without this process's exit handlers.
[[noreturn]] void end_forked(int return_word) {
    std::fflush(nullptr);
    if (dos_ended_by_signal(return_word)) end_by_signal(return_word);
    _exit(dos_word_exit_code(return_word));
}

// The absolute path of this program's own file: what the system says, else
// argv[0] resolved as a shell would have found it. "" when unknown.
std::string own_executable() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    std::string name = startup_program_name();
    if (name.empty()) return {};
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            candidates.push_back((dir.empty() ? std::string(".") : std::string(dir)) + "/" + name);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const std::string& candidate : candidates)
        if (executable_file(candidate) && realpath(candidate.c_str(), buffer)) return buffer;
    return {};
}

}  // namespace

int dos_open_read(std::string_view dos_path) { return open_posix(dos_read_path(dos_path), O_RDONLY); }

int dos_open_read_kept(std::string_view dos_path) { return open_posix(dos_read_path(dos_path), O_RDONLY | O_CLOEXEC); }

int dos_open_write(std::string_view dos_path) { return open_posix(dos_create_path(dos_path), O_WRONLY); }

int dos_create(std::string_view dos_path) {
    std::string path = dos_create_path(dos_path);
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int dos_close(int handle) { return close(handle) == 0 ? 0 : -1; }

int dos_duplicate(int handle) { return fcntl(handle, F_DUPFD_CLOEXEC, 0); }

int dos_force_duplicate(int handle, int target) {
    int rc;
    do {
        rc = dup2(handle, target);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? -1 : 0;
}

// A pipe or a terminal has no end to move to; writing to it appends anyway,
// as DOS's seek on a device succeeds.
int dos_seek_end(int handle) { return lseek(handle, 0, SEEK_END) < 0 && errno != ESPIPE ? -1 : 0; }

long dos_read(int handle, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(handle, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

long dos_write(int handle, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = write(handle, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return done > 0 ? static_cast<long>(done) : -1;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<long>(done);
}

bool dos_file_readable(std::string_view dos_path) {
    int fd = dos_open_read(dos_path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool dos_is_program_file(std::string_view dos_path) {
    auto found = dos_lookup(dos_path);
    return found && executable_file(*found);
}

int dos_exec(std::string_view program_path, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    return start_and_wait(dos_read_path(program_path), null_terminated(argv).data(), null_terminated(env).data());
}

int dos_exec_arrays(const std::string& posix_path, char* const* argv, char* const* env) {
    return start_and_wait(posix_path, argv, env);
}

int dos_pipeline(std::size_t stages, const std::function<int(std::size_t)>& stage) {
    flush_standard_output();
    std::fflush(stderr);
    SignalScope ignoring(SIGINT, SIG_IGN);

    std::vector<pid_t> children;
    int input = -1;  // the read end of the pipe from the stage before
    bool started = true;
    for (std::size_t i = 0; i < stages && started; ++i) {
        int link[2] = {-1, -1};
        bool last = i + 1 == stages;
        if (!last && pipe2(link, O_CLOEXEC) != 0) {
            started = false;
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            ignoring.default_in_fork();
            if (input >= 0 && (dup2(input, 0) < 0 || close(input) != 0)) _exit(255);
            if (!last && (dup2(link[1], 1) < 0 || close(link[1]) != 0 || close(link[0]) != 0)) _exit(255);
            end_forked(stage(i));
        }
        if (input >= 0) close(input);
        if (!last) close(link[1]);
        input = link[0];
        if (pid < 0)
            started = false;
        else
            children.push_back(pid);
    }
    if (input >= 0) close(input);
    int result = -1;
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(children[i], &status, 0);
        } while (got < 0 && errno == EINTR);
        if (started && i + 1 == stages && got == children[i]) result = dos_return_word(status);
    }
    return result;
}

void dos_end_process(int return_word) {
    std::fflush(nullptr);
    if (dos_ended_by_signal(return_word)) end_by_signal(return_word);
    std::exit(dos_word_exit_code(return_word));
}

int dos_return_word(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return dos_signal_word(WTERMSIG(wait_status));
    // Neither an exit nor a signal: an end with no signal to name.
    return dos_signal_word(0);
}

std::string dos_interpreter() {
    if (std::optional<std::string> comspec = dos_getenv("COMSPEC"); comspec && !comspec->empty()) return *comspec;
    static const std::string beside = [] {
        std::string own = own_executable();
        std::size_t slash = own.rfind('/');
        std::string doscmd = slash == std::string::npos ? std::string() : own.substr(0, slash + 1) + "doscmd";
        return !doscmd.empty() && executable_file(doscmd) ? doscmd : std::string();
    }();
    return beside.empty() ? "/bin/sh" : beside;
}

std::string dos_own_executable() { return own_executable(); }

int dos_run_interpreter(std::string_view line) {
    std::string interpreter = dos_interpreter();
    return dos_exec(interpreter, {interpreter, {dos_switch_character(), 'c'}, std::string(line)}, dos_environment());
}

char dos_switch_character() { return '-'; }

namespace {

std::vector<std::string>& environment_entries() {
    static std::vector<std::string> entries = [] {
        std::vector<std::string> list;
        // A "=" entry ends the list: it carries a command line, and what
        // stands behind it is no part of this program's environment. (The
        // start-up normally has removed it already.) An empty entry is no
        // variable either.
        for (char** e = environ; e && *e && **e != '=' && **e != '\0'; ++e) list.emplace_back(*e);
        return list;
    }();
    return entries;
}

bool entry_names(const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           std::string_view(entry).substr(0, name.size()) == name;
}

}  // namespace

const std::vector<std::string>& dos_environment() { return environment_entries(); }

std::optional<std::string> dos_getenv(std::string_view name) {
    for (const auto& entry : dos_environment())
        if (entry_names(entry, name)) return entry.substr(name.size() + 1);
    return std::nullopt;
}

void dos_set_environment(std::string_view name, std::string_view value) {
    std::vector<std::string>& entries = environment_entries();
    std::erase_if(entries, [name](const std::string& entry) { return entry_names(entry, name); });
    if (!value.empty()) entries.push_back(std::string(name) + "=" + std::string(value));
}

void dos_catch_break() {
    break_ends_with_255 = 1;
    prepare_signals();
}

void dos_survive_break() {
    break_survived = 1;
    prepare_signals();
}

bool dos_break_pending() { return break_pending != 0; }

void dos_clear_break() { break_pending = 0; }

void dos_pass_ending_signals() {
    prepare_signals();
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT})
        if (!signal_ignored(sig)) catch_signal(sig, passing_handler);
}

int dos_ending_signal() { return passed_signal; }

void dos_end_by_signal(int sig) {
    flush_standard_output();
    end_by_default_action(sig);
}

bool dos_interrupted(int return_word) {
    int sig = dos_word_signal(return_word);
    return sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT;
}
