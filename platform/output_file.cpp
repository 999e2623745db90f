#include "platform/output_file.h"

#include "platform/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t TEMPORARY_NAME_KEPT = 200;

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

}  // namespace

OutputFile::OutputFile(std::string_view dos_path) : destination_(dos_create_path(dos_path)) {
    // Writing to a symbolic link writes the file it points to, as opening it would.
    struct stat st;
    if (lstat(destination_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(destination_.c_str(), resolved)) destination_ = resolved;
    }
    bool exists = stat(destination_.c_str(), &st) == 0;
    // Renaming would replace a file that opening for writing refuses, and
    // a file without write permission is read-only to DOS as well.
    if (exists && S_ISREG(st.st_mode) &&
        ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(destination_.c_str(), W_OK) != 0)) {
        fail(EACCES);
        return;
    }

    // A leading dot keeps the temporary file out of directory scans; the
    // name is cut so that a destination name of the longest length still
    // leaves room for the temporary one.
    std::string kept_name = name_of(destination_).substr(0, TEMPORARY_NAME_KEPT);
    temporary_ = directory_of(destination_) + "/." + kept_name + ".XXXXXX";
    int fd = mkstemp(temporary_.data());
    if (fd < 0) {
        int e = errno;
        temporary_.clear();
        fail(e);
        return;
    }
    mode_t mode;
    if (exists && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        int e = errno;
        close(fd);
        discard();
        fail(e);
    }
}

OutputFile::~OutputFile() { discard(); }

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
        unlink(temporary_.c_str());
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
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
    if (!failed_ && rename(temporary_.c_str(), destination_.c_str()) != 0) fail(errno);
    if (failed_) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}
