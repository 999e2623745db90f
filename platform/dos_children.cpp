// Programs that run side by side (dos_start, dos_wait_any), each with
// standard handles of its own, their output collected through pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/internal/signals.h"
#include "platform/internal/spawn.h"

namespace {

// A program started with dos_start and not yet given back.
struct Child {
    pid_t pid = -1;
    int pipe[2] = {-1, -1};  // read ends collecting what it writes, or -1
    int tag[2] = {1, 2};     // the handle the pieces of each pipe are for
    std::vector<DosOutputPiece> output;
};

std::vector<Child> children;

// The pipe that wakes dos_wait_any's poll when a program ends.
int wake_read = -1;
int wake_write = -1;

void child_ended(int) {
    int saved_errno = errno;
    ssize_t ignored = write(wake_write, "", 1);
    (void)ignored;
    errno = saved_errno;
}

bool prepare_waking() {
    if (wake_read >= 0) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wake_read = ends[0];
    wake_write = ends[1];
    prepare_signals();
    catch_signal(SIGCHLD, child_ended);
    return true;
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
        // the pipe to whatever it started, which is not waited for.
        if (got == 0 || until_empty || errno != EAGAIN) close_end(c.pipe[which]);
        return;
    }
}

}  // namespace

void dos_append_output(std::vector<DosOutputPiece>& output, int handle, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!output.empty() && output.back().handle == handle)
        output.back().bytes.append(bytes);
    else
        output.push_back({handle, std::string(bytes)});
}

int dos_start(std::string_view program_path, const std::vector<std::string>& argv,
              const std::vector<std::string>& env, const DosChildHandles& handles) {
    return dos_start_arrays(dos_create_path(program_path), null_terminated(argv).data(), null_terminated(env).data(),
                            handles);
}

int dos_start_arrays(const std::string& posix_path, char* const* argv, char* const* env,
                     const DosChildHandles& handles) {
    if (children.size() >= static_cast<std::size_t>(DOS_MAX_CHILDREN)) {
        errno = EAGAIN;
        return -1;
    }
    if (!prepare_waking()) return -1;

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

    pid_t pid = spawn_program(posix_path, argv, env, child_handles);
    int saved_errno = errno;
    close_end(write_ends[0]);
    close_end(write_ends[1]);
    if (pid < 0) {
        close_end(c.pipe[0]);
        close_end(c.pipe[1]);
        errno = saved_errno;
        return -1;
    }
    c.pid = pid;
    children.push_back(std::move(c));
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
            program_ended(c.pid);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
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

bool dos_same_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int dos_handle_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1 << 20)
        return 1 << 20;
    return static_cast<int>(limit.rlim_cur);
}

int dos_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : n > 1024 ? 1024 : static_cast<int>(n);
}
