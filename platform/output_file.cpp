#include "platform/output_file.h"

#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/internal/signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t TEMPORARY_NAME_KEPT = 200;

// As many links as the system itself follows before it gives ELOOP.
constexpr int LINKS_FOLLOWED = 40;

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that symbolic links at path lead to, whether or not it exists:
// a link whose target is missing names the file to create. 0 or an errno.
int follow_links(std::string& path) {
    for (int followed = 0;; ++followed) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (followed == LINKS_FOLLOWED) return ELOOP;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == target.size()) return ENAMETOOLONG;  // changed meanwhile
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/') || path.find('/') == std::string::npos)
            path = target;
        else
            path = directory_of(path) + "/" + target;
    }
}

// The temporary file that a signal or exit() must not leave behind, while
// there is one.
const char* volatile temporary_to_remove = nullptr;

void remove_temporary(int) {
    if (const char* path = temporary_to_remove) unlink(path);
}

void remove_temporary_at_exit() { remove_temporary(0); }

void prepare_removal() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    clean_up_on(requested_ending_signals(), remove_temporary);
    std::atexit(remove_temporary_at_exit);
}

bool writable_regular_file(const struct stat& st, const std::string& path) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
}

}  // namespace

OutputFile::OutputFile(std::string_view dos_path, bool read_first) {
    if (DosDevice device = dos_device(dos_path); device != DEVICE_NONE) {
        // What the program has written to standard output comes first.
        if (device == DEVICE_CON) flush_standard_output();
        int fd = dos_open_device(device, true);
        if (fd < 0 || !(file_ = fdopen(fd, "wb"))) {
            fail(errno);
            if (fd >= 0) close(fd);
        }
        return;
    }
    destination_ = dos_create_path(dos_path);
    if (int e = follow_links(destination_)) {
        fail(e);
        return;
    }
    struct stat st;
    if (stat(destination_.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            fail(errno);
            return;
        }
        if (int e = open_replacement(nullptr)) fail(e);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return;
    }
    // A FIFO, a terminal or another device is written to, never replaced.
    if (!S_ISREG(st.st_mode)) {
        open_in_place(O_WRONLY | O_NOCTTY);
        return;
    }
    // Renaming would replace a file that opening for writing refuses, and
    // a file without write permission is read-only to DOS as well.
    if (!writable_regular_file(st, destination_)) {
        fail(EACCES);
        return;
    }
    cut_at_commit_ = read_first;
    int in_place = read_first ? O_WRONLY | O_NOCTTY : O_WRONLY | O_TRUNC | O_NOCTTY;
    // Other names of the file would keep the old contents after a rename.
    if (st.st_nlink > 1) {
        open_in_place(in_place);
        return;
    }
    int e = open_replacement(&st);
    // A directory we may not add to, or an owner a new file cannot have:
    // the file itself is still writable, and is written as it stands.
    if (e == EACCES || e == EPERM)
        open_in_place(in_place);
    else if (e != 0)
        fail(e);
}

OutputFile::~OutputFile() { discard(); }

// A temporary file beside the destination, with the mode, owner and group
// the result must have. 0 or an errno (EPERM: the owner cannot be kept).
int OutputFile::open_replacement(const struct stat* existing) {
    prepare_removal();
    // A leading dot keeps the temporary file out of directory scans; the
    // name is cut so that a destination name of the longest length still
    // leaves room for the temporary one.
    std::string kept_name = name_of(destination_).substr(0, TEMPORARY_NAME_KEPT);
    temporary_ = directory_of(destination_) + "/." + kept_name + ".XXXXXX";
    int fd;
    {
        SignalsHeld held(requested_ending_signals());
        fd = mkstemp(temporary_.data());
        if (fd >= 0) temporary_to_remove = temporary_.c_str();
    }
    if (fd < 0) {
        int e = errno;
        temporary_.clear();
        return e;
    }
    mode_t mode;
    if (existing) {
        struct stat made;
        if (fstat(fd, &made) != 0 || ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
                                      fchown(fd, existing->st_uid, existing->st_gid) != 0)) {
            close(fd);
            discard();
            return EPERM;
        }
        mode = existing->st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    fchmod(fd, mode);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        int e = errno;
        close(fd);
        discard();
        return e;
    }
    return 0;
}

void OutputFile::open_in_place(int flags) {
    int fd;
    do {
        fd = open(destination_.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(errno);
        return;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        fail(errno);
        close(fd);
    }
}

void OutputFile::fail(int error_number) {
    if (!failed_) {
        error_ = error_number != 0 ? std::strerror(error_number) : "write error";
        error_number_ = error_number;
    }
    failed_ = true;
}

void OutputFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        SignalsHeld held(requested_ending_signals());
        unlink(temporary_.c_str());
        temporary_to_remove = nullptr;
        temporary_.clear();
    }
}

bool OutputFile::write(std::string_view bytes) {
    if (!file_ || failed_) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::put(unsigned char byte) {
    if (!file_ || failed_) return false;
    if (std::fputc(byte, file_) == EOF) {
        fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (!file_) return false;
    if (!failed_ && std::fflush(file_) != 0) fail(errno);
    if (!failed_ && cut_at_commit_ && temporary_.empty()) {
        off_t end = ftello(file_);
        if (end < 0 || ftruncate(fileno(file_), end) != 0) fail(errno);
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
    if (failed_) {
        discard();
        return false;
    }
    if (!temporary_.empty()) {
        SignalsHeld held(requested_ending_signals());
        if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
            fail(errno);
            unlink(temporary_.c_str());
        }
        temporary_to_remove = nullptr;
        temporary_.clear();
    }
    return !failed_;
}
