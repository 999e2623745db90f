// Programs that run side by side (dos_start, dos_wait_any), each with
// standard handles of its own, and the spools that take their output.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos.h"
#include "platform/internal/spawn.h"

namespace {

void close_handle(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

DosSpool::~DosSpool() { close(); }

DosSpool::DosSpool(DosSpool&& other) noexcept : write_(other.write_), read_(other.read_), copied_(other.copied_) {
    other.write_ = other.read_ = -1;
}

DosSpool& DosSpool::operator=(DosSpool&& other) noexcept {
    if (this != &other) {
        close();
        write_ = other.write_;
        read_ = other.read_;
        copied_ = other.copied_;
        other.write_ = other.read_ = -1;
    }
    return *this;
}

bool DosSpool::open() {
    close();
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/dostools-XXXXXX";
    // Appending: what this process and the programs write, with one file
    // position or several, stays in the order it was written.
    int written = mkostemp(name.data(), O_APPEND | O_CLOEXEC);
    if (written < 0) return false;
    // The handle kept for reading is a read-only one: with it, the system
    // can tell whether anyone else still writes (written_by_others).
    int read = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    int saved_errno = errno;
    unlink(name.c_str());
    if (read < 0) {
        ::close(written);
        errno = saved_errno;
        return false;
    }
    write_ = written;
    read_ = read;
    copied_ = 0;
    return true;
}

bool DosSpool::write(std::string_view text) {
    return write_ >= 0 && dos_write(write_, text.data(), text.size()) == static_cast<long>(text.size());
}

void DosSpool::end_writing() { close_handle(write_); }

bool DosSpool::copy_new(bool (*put)(std::string_view bytes)) {
    // One buffer for every spool: copying needs no memory of its own, and
    // works when memory has run out.
    static char buffer[65536];
    while (read_ >= 0) {
        ssize_t got = pread(read_, buffer, sizeof buffer, static_cast<off_t>(copied_));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        copied_ += static_cast<std::uint64_t>(got);
        if (!put(std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
        // A short read is the end for now.
        if (static_cast<std::size_t>(got) < sizeof buffer) break;
    }
    return true;
}

bool DosSpool::written_by_others() const {
#ifdef F_SETLEASE
    // A read lease is granted only while nobody has the file open for
    // writing; it is given back at once.
    if (read_ < 0 || write_ >= 0) return false;
    if (fcntl(read_, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(read_, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
#else
    return false;
#endif
}

void DosSpool::close() {
    close_handle(write_);
    close_handle(read_);
    copied_ = 0;
}

int dos_start(std::string_view program_path, const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const DosChildHandles& handles) {
    return dos_start_arrays(dos_create_path(program_path), null_terminated(argv).data(), null_terminated(env).data(),
                            handles);
}

int dos_start_arrays(const std::string& posix_path, char* const* argv, char* const* env,
                     const DosChildHandles& handles) {
    // While this runs no program of dos_exec does: all that run are ours.
    if (running_programs() >= DOS_MAX_CHILDREN) {
        errno = EAGAIN;
        return -1;
    }
    const int child_handles[3] = {handles.input >= 0 ? handles.input : -1, handles.output >= 0 ? handles.output : -1,
                                  handles.error >= 0 ? handles.error : -1};
    pid_t pid = spawn_program(posix_path, argv, env, child_handles);
    return pid < 0 ? -1 : static_cast<int>(pid);
}

int dos_start_interpreter(std::string_view line, const DosChildHandles& handles) {
    std::string interpreter = dos_interpreter();
    return dos_start(interpreter, {interpreter, "-c", std::string(line)}, dos_environment(), handles);
}

namespace {

void give_back(pid_t pid, int status, DosEnded& ended) {
    ended.id = static_cast<int>(pid);
    ended.return_word = dos_return_word(status);
    program_ended(pid);
}

}  // namespace

bool dos_wait_any(DosEnded& ended) {
    while (running_programs() > 0) {
        // Which child has ended, without taking it: only ours are taken.
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (is_running_program(info.si_pid)) {
            int status = 0;
            pid_t got;
            do {
                got = waitpid(info.si_pid, &status, 0);
            } while (got < 0 && errno == EINTR);
            if (got == info.si_pid) {
                give_back(got, status, ended);
                return true;
            }
            continue;
        }
        // A child of another part of this process has ended and is left to
        // it; ours are looked at one by one until one of them ends.
        for (int i = 0; i < running_programs(); ++i) {
            pid_t pid = running_program(i);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                give_back(pid, status, ended);
                return true;
            }
        }
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

int dos_running() { return running_programs(); }

bool dos_same_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int dos_handle_limit() {
    // An unknown, unlimited or larger limit gives 1048576, which fits an int.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1 << 20)
        return 1 << 20;
    return static_cast<int>(limit.rlim_cur);
}

int dos_processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // An unknown count (-1) gives 1, and 4096 gives 1024.
    return n < 1 ? 1 : n > 1024 ? 1024 : static_cast<int>(n);
}

// Here for the status line of make -j.
int dos_terminal_width(int handle) {
    winsize size{};
    if (ioctl(handle, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}
