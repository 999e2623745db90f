// Searches by pattern and the directory services of the DOS view: find
// first / find next with wildcards, directories made, removed and changed
// to, files deleted and renamed, free space, devices.
#include "platform/dos_dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/ascii.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/internal/form_table.h"
#include "platform/internal/lookup.h"
#include "platform/internal/open_directory.h"

namespace {

std::string last_component(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry at path (links followed), when it is a regular file or, with
// directories, a directory.
bool wanted(const std::string& path, bool with_directories, DosFileInfo& info) {
    if (!dos_find_first(path, info)) return false;
    if (info.attribute & DOS_ATTR_DIRECTORY) return with_directories;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// call on the POSIX path of the entry found: 0, or -1 (ENOENT when there is
// no such entry).
int on_entry(std::optional<std::string> path, int (*call)(const char*)) {
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    return call(path->c_str()) == 0 ? 0 : -1;
}

bool is_drive_root(const std::string& directory) {
    std::optional<std::string> full = dos_true_name(directory.empty() ? "." : directory);
    return !full || dos_display_path(*full).size() == 3;
}

}  // namespace

std::vector<DosFound> dos_find_all(std::string_view dos_pattern, bool with_directories, bool to_change) {
    std::vector<DosFound> found;
    std::string pattern = dos_posix_path(dos_pattern);
    std::size_t slash = pattern.rfind('/');
    std::string directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DosFileInfo info;
    if (!dos_has_wildcards(name)) {
        std::optional<std::string> path = to_change ? dos_lookup_to_change(dos_pattern) : dos_lookup(dos_pattern);
        if (path && wanted(*path, with_directories, info)) found.push_back({last_component(*path), *path, info});
        return found;
    }

    if (directory.size() > 1) {
        std::string written = directory.substr(0, directory.size() - 1);
        if (std::optional<std::string> there = dos_posix_lookup(written, true)) directory = *there + "/";
    }
    std::vector<std::string> names;
    if (with_directories && !is_drive_root(directory))
        for (const char* dots : {".", ".."})
            if (dos_wildcard_match(name, dots)) names.emplace_back(dots);
    std::size_t dot_entries = names.size();
    if (DIR* dir = open_directory(directory.empty() ? "." : directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string_view entry_name = entry->d_name;
            // Dot-files are hidden files to DOS.
            if (entry_name[0] == '.' || !dos_has_shape(entry_name)) continue;
            if (dos_wildcard_match(name, entry_name)) names.emplace_back(entry_name);
        }
        closedir(dir);
    }
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(dot_entries), names.end());
    // A DOS directory holds each name once: the first in byte order stands
    // for the others of the same DOS form.
    FormTable forms(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::string& entry_name = names[i];
        // "." and ".." have fields of their own, apart from every name's.
        if (!forms.offer(*FormTable::key_of(entry_name), i)) continue;
        std::string path = directory + entry_name;
        if (wanted(path, with_directories, info)) found.push_back({entry_name, path, info});
    }
    return found;
}

std::optional<std::string> dos_true_name(std::string_view dos_path) {
    std::string path = dos_read_path(dos_path);
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

std::string dos_current_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

int dos_change_directory(std::string_view dos_path) { return on_entry(dos_lookup(dos_path), chdir); }

int dos_make_directory(std::string_view dos_path) {
    if (dos_lookup_to_change(dos_path)) {
        errno = EEXIST;
        return -1;
    }
    return mkdir(dos_new_path(dos_path).c_str(), 0777) == 0 ? 0 : -1;
}

int dos_remove_directory(std::string_view dos_path) { return on_entry(dos_lookup_to_change(dos_path), rmdir); }

int dos_rename(std::string_view from, std::string_view to) {
    std::optional<std::string> source = dos_lookup_to_change(from);
    if (!source) {
        errno = ENOENT;
        return -1;
    }
    std::string target = dos_new_path(to);
    // An existing destination is never replaced; the source itself may take
    // another spelling of its name.
    if (std::optional<std::string> existing = dos_lookup_to_change(to)) {
        struct stat a, b;
        if (lstat(source->c_str(), &a) != 0 || lstat(existing->c_str(), &b) != 0 || a.st_dev != b.st_dev ||
            a.st_ino != b.st_ino || *existing == target) {
            errno = EEXIST;
            return -1;
        }
    }
    return rename(source->c_str(), target.c_str()) == 0 ? 0 : -1;
}

std::optional<std::uint64_t> dos_disk_free(std::string_view dos_path) {
    struct statvfs fs;
    std::string path = dos_posix_path(dos_path);
    if (statvfs(path.empty() ? "." : path.c_str(), &fs) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool dos_copy_stamp(std::string_view source, std::string_view destination, bool created) {
    std::optional<std::string> from = dos_lookup(source);
    std::optional<std::string> to = dos_lookup_to_change(destination);
    struct stat st;
    if (!from || !to || stat(from->c_str(), &st) != 0) return false;
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    bool ok = utimensat(AT_FDCWD, to->c_str(), times, 0) == 0;
    mode_t execute = st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
    struct stat made;
    if (created && execute != 0 && stat(to->c_str(), &made) == 0) {
        mode_t mask = umask(0);
        umask(mask);
        ok = chmod(to->c_str(), (made.st_mode | execute) & ~mask & 07777) == 0 && ok;
    }
    return ok;
}

bool dos_is_terminal(int handle) { return isatty(handle) == 1; }

DosDevice dos_device(std::string_view dos_path) {
    std::string_view name = dos_name_part(dos_path);
    if (!dos_has_shape(name)) return DEVICE_NONE;
    std::string base(name.substr(0, name.find('.')));
    for (char& c : base) c = ascii_upper(c);
    if (base == "NUL") return DEVICE_NUL;
    if (base == "CON") return DEVICE_CON;
    return DEVICE_NONE;
}

int dos_open_device(DosDevice device, bool for_writing) {
    if (device == DEVICE_CON) return fcntl(for_writing ? 1 : 0, F_DUPFD, 0);
    return open("/dev/null", for_writing ? O_WRONLY : O_RDONLY);
}
