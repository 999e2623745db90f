#include "platform/temporary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/internal/signals.h"

namespace {

// Every file and directory to remove, newest first, so that a directory
// comes after its files. A signal handler walks the list, so it changes
// only with the ending signals held.
struct Entry {
    char* path;
    bool directory;
    Entry* next;
};
Entry* volatile entries = nullptr;

void remove_entry(const Entry* e) {
    if (e->directory)
        rmdir(e->path);
    else
        unlink(e->path);
}

// From a handler or at exit: async-signal-safe calls only.
void remove_all(int) {
    for (const Entry* e = entries; e; e = e->next) remove_entry(e);
}

void remove_all_at_exit() { remove_all(0); }

void add_entry(const std::string& path, bool directory) {
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        clean_up_on(requested_ending_signals(), remove_all);
        std::atexit(remove_all_at_exit);
    }
    auto* e = new Entry{strdup(path.c_str()), directory, nullptr};
    SignalsHeld held(requested_ending_signals());
    e->next = entries;
    entries = e;
}

// Removes the entries under prefix (the directory itself last) and forgets them.
void remove_under(const std::string& directory) {
    SignalsHeld held(requested_ending_signals());
    Entry* volatile* link = &entries;
    while (Entry* e = *link) {
        bool inside = std::strncmp(e->path, directory.c_str(), directory.size()) == 0 &&
                      (e->path[directory.size()] == '\0' || e->path[directory.size()] == '/');
        if (!inside) {
            link = &e->next;
            continue;
        }
        remove_entry(e);
        *link = e->next;
        std::free(e->path);
        delete e;
    }
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/doscc.XXXXXX";
    // Held from before it exists, so that no signal can leave it behind.
    SignalsHeld held(requested_ending_signals());
    if (!mkdtemp(pattern.data())) {
        error_ = std::strerror(errno);
        return;
    }
    path_ = pattern;
    add_entry(path_, true);
}

TemporaryDirectory::~TemporaryDirectory() {
    if (!path_.empty()) remove_under(path_);
}

bool TemporaryDirectory::write(const std::string& path, std::string_view bytes) {
    expect(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = std::strerror(n < 0 ? errno : ENOSPC);
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

void TemporaryDirectory::expect(const std::string& path) { add_entry(path, false); }
