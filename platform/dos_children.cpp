// Starting programs: the start of a program file that dos_exec waits for,
// and programs that run side by side (dos_start, dos_wait_any), their output
// collected through pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/spawn.h"

namespace {

// The signals caught while programs started with dos_start run. SIGINT is
// ignored then instead: it belongs to the programs.
constexpr int PASSED_ON[] = {SIGTERM, SIGHUP, SIGQUIT};

// A program started with dos_start and not yet given back.
struct Child {
    pid_t pid = -1;
    int pipe[2] = {-1, -1};  // read ends collecting what it writes, or -1
    int tag[2] = {1, 2};     // the handle the pieces of each pipe are for
    std::vector<DosOutputPiece> output;
};

std::vector<Child> children;

// What the signal handlers see: the running programs' ids, and the pipe that
// wakes dos_wait_any's poll when a program ends or a signal comes.
pid_t handler_pids[DOS_MAX_CHILDREN];
volatile sig_atomic_t handler_count = 0;
volatile sig_atomic_t ending_signal = 0;
int wake_read = -1;
int wake_write = -1;

// The actions in force before the first running program, back once the
// last has ended.
bool handlers_installed = false;
struct sigaction saved_int, saved_chld, saved_passed_on[3];

void wake() {
    int saved_errno = errno;
    if (wake_write >= 0) {
        ssize_t ignored = write(wake_write, "", 1);
        (void)ignored;
    }
    errno = saved_errno;
}

void child_ended(int) { wake(); }

void pass_on(int sig) {
    int saved_errno = errno;
    ending_signal = sig;
    for (sig_atomic_t i = 0; i < handler_count; ++i) kill(handler_pids[i], sig);
    wake();
    errno = saved_errno;
}

void set_action(int sig, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, saved);
}

bool make_wake_pipe() {
    if (wake_read >= 0) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wake_read = ends[0];
    wake_write = ends[1];
    return true;
}

void install_handlers() {
    set_action(SIGINT, SIG_IGN, &saved_int);
    set_action(SIGCHLD, child_ended, &saved_chld);
    for (int i = 0; i < 3; ++i) {
        struct sigaction current {};
        sigaction(PASSED_ON[i], nullptr, &current);
        saved_passed_on[i] = current;
        // A signal ignored on entry (nohup) stays ignored, for the programs too.
        if (current.sa_handler != SIG_IGN) set_action(PASSED_ON[i], pass_on, nullptr);
    }
    handlers_installed = true;
}

void restore_handlers() {
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGCHLD, &saved_chld, nullptr);
    for (int i = 0; i < 3; ++i) sigaction(PASSED_ON[i], &saved_passed_on[i], nullptr);
    handlers_installed = false;
}

// Changes to the list the handlers walk happen with signals blocked.
void set_handler_pids() {
    sigset_t all, saved;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
    int n = 0;
    for (const Child& c : children) handler_pids[n++] = c.pid;
    handler_count = n;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void close_end(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what one pipe holds now into the child's output; closes it at its
// end. until_empty: go on until nothing is left (the program has ended).
void collect(Child& c, int which, bool until_empty) {
    static char buffer[65536];
    for (;;) {
        ssize_t got = read(c.pipe[which], buffer, sizeof buffer);
        if (got > 0) {
            dos_append_output(c.output, c.tag[which], std::string_view(buffer, static_cast<std::size_t>(got)));
            if (until_empty) continue;
            return;
        }
        if (got < 0 && errno == EINTR) continue;
        // Nothing more for now, or its end: a program that has ended leaves
        // the pipe to whatever it started, which make does not wait for.
        if (got == 0 || until_empty || errno != EAGAIN) close_end(c.pipe[which]);
        return;
    }
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));  // execve writes nothing
    result.push_back(nullptr);
    return result;
}

pid_t spawn_once(const char* file, char* const* argv, char* const* envp, const int handles[3], int& error) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigset_t all, none, saved_mask;
    sigfillset(&all);
    sigemptyset(&none);
    const bool reset_caught = handlers_installed;
    // No handler may run in the child while it shares this process's memory.
    sigprocmask(SIG_SETMASK, &all, &saved_mask);
    // The child shares memory until execve: it writes only this, and calls
    // only async-signal-safe functions.
    volatile int exec_error = 0;
    pid_t child = vfork();
    if (child == 0) {
        sigaction(SIGINT, &default_action, nullptr);
        if (reset_caught) {
            sigaction(SIGCHLD, &default_action, nullptr);
            for (int sig : PASSED_ON) {
                struct sigaction current {};
                sigaction(sig, nullptr, &current);
                if (current.sa_handler != SIG_IGN) sigaction(sig, &default_action, nullptr);
            }
        }
        // A handle below 3 could be overwritten by an earlier one of the
        // three: each moves out of the way first.
        int moved[3];
        for (int i = 0; i < 3; ++i) {
            moved[i] = handles[i];
            if (moved[i] >= 0 && moved[i] < 3 && moved[i] != i) moved[i] = fcntl(moved[i], F_DUPFD, 3);
        }
        for (int i = 0; i < 3; ++i) {
            if (moved[i] < 0) continue;
            if (moved[i] == i)
                fcntl(i, F_SETFD, 0);
            else
                dup2(moved[i], i);
        }
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(file, argv, envp);
        exec_error = errno;
        _exit(127);
    }
    error = child < 0 ? errno : 0;
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    if (child > 0 && exec_error != 0) {
        error = exec_error;
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        child = -1;
    }
    return child;
}

}  // namespace

bool executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// vfork and execve directly: posix_spawn resets every signal's action in the
// child, a hundred system calls per command.
pid_t spawn_program(const std::string& path, char* const* argv, char* const* envp, const int handles[3]) {
    int error = 0;
    pid_t pid = spawn_once(path.c_str(), argv, envp, handles, error);
    if (pid < 0 && error == ENOEXEC && executable_file(path)) {
        // As POSIX shells do: an executable file the kernel cannot load is a
        // shell script. "./" keeps a name beginning with '-' from being an option.
        std::string script = path.find('/') == std::string::npos ? "./" + path : path;
        std::vector<char*> sh_argv{const_cast<char*>("/bin/sh"), script.data()};
        for (char* const* arg = argv[0] ? argv + 1 : argv; *arg; ++arg) sh_argv.push_back(*arg);
        sh_argv.push_back(nullptr);
        pid = spawn_once("/bin/sh", sh_argv.data(), envp, handles, error);
    }
    if (pid < 0) errno = error;
    return pid;
}

void dos_append_output(std::vector<DosOutputPiece>& output, int handle, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!output.empty() && output.back().handle == handle)
        output.back().bytes.append(bytes);
    else
        output.push_back({handle, std::string(bytes)});
}

int dos_start(std::string_view program_path, const std::vector<std::string>& argv,
              const std::vector<std::string>& env, const DosChildHandles& handles) {
    if (children.size() >= static_cast<std::size_t>(DOS_MAX_CHILDREN)) {
        errno = EAGAIN;
        return -1;
    }
    if (!make_wake_pipe()) return -1;

    Child c;
    int child_handles[3] = {handles.input >= 0 ? handles.input : -1, -1, -1};
    int write_ends[2] = {-1, -1};
    auto open_pipe = [&](int which) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        c.pipe[which] = ends[0];
        write_ends[which] = ends[1];
        child_handles[which + 1] = ends[1];
        return true;
    };
    bool piped = true;
    if (handles.output == DOS_COLLECT)
        piped = open_pipe(0);
    else if (handles.output >= 0)
        child_handles[1] = handles.output;
    if (handles.error == DOS_AS_OUTPUT && handles.output == DOS_COLLECT)
        child_handles[2] = child_handles[1];
    else if (handles.error == DOS_COLLECT || handles.error == DOS_AS_OUTPUT)
        piped = piped && open_pipe(1);
    else if (handles.error >= 0)
        child_handles[2] = handles.error;
    if (!piped) {
        int saved_errno = errno;
        for (int which = 0; which < 2; ++which) {
            close_end(c.pipe[which]);
            close_end(write_ends[which]);
        }
        errno = saved_errno;
        return -1;
    }

    if (children.empty()) install_handlers();
    std::string path = dos_create_path(program_path);
    pid_t pid = spawn_program(path, pointers(argv).data(), pointers(env).data(), child_handles);
    int saved_errno = errno;
    close_end(write_ends[0]);
    close_end(write_ends[1]);
    if (pid < 0) {
        close_end(c.pipe[0]);
        close_end(c.pipe[1]);
        if (children.empty()) restore_handlers();
        errno = saved_errno;
        return -1;
    }
    c.pid = pid;
    children.push_back(std::move(c));
    set_handler_pids();
    return static_cast<int>(pid);
}

int dos_start_interpreter(std::string_view line, const DosChildHandles& handles) {
    std::string interpreter = dos_interpreter();
    return dos_start(interpreter, {interpreter, "-c", std::string(line)}, dos_environment(), handles);
}

bool dos_wait_any(DosEnded& ended) {
    if (children.empty()) return false;
    bool check = true;
    std::vector<pollfd> fds;
    for (;;) {
        for (std::size_t i = 0; check && i < children.size(); ++i) {
            Child& c = children[i];
            int status = 0;
            pid_t got = waitpid(c.pid, &status, WNOHANG);
            if (got != c.pid) continue;
            for (int which = 0; which < 2; ++which)
                if (c.pipe[which] >= 0) collect(c, which, true);
            ended.id = static_cast<int>(c.pid);
            ended.return_word = dos_return_word(status);
            ended.output = std::move(c.output);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            set_handler_pids();
            if (children.empty()) restore_handlers();
            return true;
        }

        fds.clear();
        fds.push_back({wake_read, POLLIN, 0});
        for (const Child& c : children)
            for (int fd : c.pipe)
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            check = errno == EINTR;
            continue;
        }
        check = fds[0].revents != 0;
        if (check) {
            char drain[64];
            while (read(wake_read, drain, sizeof drain) > 0) {
            }
        }
        std::size_t at = 1;
        for (Child& c : children)
            for (int which = 0; which < 2; ++which) {
                if (c.pipe[which] < 0) continue;
                if (fds[at++].revents != 0) collect(c, which, false);
            }
    }
}

int dos_running() { return static_cast<int>(children.size()); }

int dos_ending_signal() { return ending_signal; }

void dos_end_by_signal(int sig) {
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

bool dos_same_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int dos_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : n > 1024 ? 1024 : static_cast<int>(n);
}

std::optional<std::int64_t> dos_modification_time(std::string_view dos_path) {
    std::optional<std::string> path = dos_lookup(dos_path);
    struct stat st;
    if (!path || stat(path->c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::optional<std::string> dos_remove(std::string_view dos_path) {
    std::optional<std::string> path = dos_lookup(dos_path);
    if (!path || unlink(path->c_str()) != 0) return std::nullopt;
    return path;
}
