// Handles, program start, the command interpreter, the start-up environment
// and the break handler, on POSIX.
#include "platform/dos.h"
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

// The POSIX path of an existing file named by a DOS path, or the path as
// written (so that the system's own error comes back).
std::string existing_path(std::string_view dos_path) {
    if (auto found = dos_lookup(dos_path)) return *found;
    return dos_posix_path(dos_path);
}

int open_existing(std::string_view dos_path, int flags) {
    std::string path = existing_path(dos_path);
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

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));  // execve writes nothing
    result.push_back(nullptr);
    return result;
}

// Starts path and waits; the return word, or -1 when it cannot be started.
int start_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env) {
    std::fflush(nullptr);

    // SIGINT belongs to the child while it runs; ignoring it here before the
    // start leaves no moment in which a break ends this process instead.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved);

    const int own_handles[3] = {-1, -1, -1};
    pid_t pid = spawn_program(path, pointers(argv).data(), pointers(env).data(), own_handles);
    int result = -1;
    if (pid > 0) {
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        if (got == pid) result = dos_return_word(status);
    }
    int saved_errno = errno;
    sigaction(SIGINT, &saved, nullptr);
    errno = saved_errno;
    return result;
}

void break_handler(int) { _exit(255); }

}  // namespace

int dos_open_read(std::string_view dos_path) { return open_existing(dos_path, O_RDONLY); }

int dos_open_write(std::string_view dos_path) { return open_existing(dos_path, O_WRONLY); }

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

int dos_exec(std::string_view program_path, const std::vector<std::string>& argv,
             const std::vector<std::string>& env) {
    return start_and_wait(existing_path(program_path), argv, env);
}

int dos_return_word(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) {
        int sig = WTERMSIG(wait_status);
        return sig == SIGINT ? 0x100 : 0x200 + sig;
    }
    return 0x200;
}

std::string dos_interpreter() {
    // An empty COMSPEC names no program: it counts as unset.
    std::optional<std::string> comspec = dos_getenv("COMSPEC");
    return comspec && !comspec->empty() ? *comspec : "/bin/sh";
}

int dos_run_interpreter(std::string_view line) {
    std::string interpreter = dos_interpreter();
    return dos_exec(interpreter, {interpreter, "-c", std::string(line)}, dos_environment());
}

char dos_switch_character() { return '-'; }

const std::vector<std::string>& dos_environment() {
    static const std::vector<std::string> entries = [] {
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

std::optional<std::string> dos_getenv(std::string_view name) {
    for (const auto& entry : dos_environment()) {
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            std::string_view(entry).substr(0, name.size()) == name)
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

void dos_catch_break() {
    struct sigaction action {};
    action.sa_handler = break_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
