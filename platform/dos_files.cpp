// The DOS view of POSIX directories: case-insensitive 8.3 names over a file
// system whose names are neither.
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <unordered_map>

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct SplitPath {
    std::string directory;  // "." when the path has no directory part
    std::string name;       // last component
};

SplitPath split_posix_path(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    if (slash == 0) return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// One directory's names by DOS form, the first in byte order for each form.
// Kept between calls so that a program asking for many missing names (make
// over hundreds of files) reads a directory once, not once per name.
struct DirectoryIndex {
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    bool trusted = false;
    std::unordered_map<std::string, std::string> by_form;
};

std::unordered_map<std::string, DirectoryIndex> index_cache;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File-system time stamps come from a coarse clock. A directory changed in the
// same tick as it was read could change again without a new time stamp, so an
// index is only trusted once its directory's time stamp is safely in the past.
constexpr std::time_t RACY_SECONDS = 2;

const DirectoryIndex* directory_index(const std::string& directory) {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    DirectoryIndex& index = index_cache[directory];
    if (index.trusted && index.device == st.st_dev && index.inode == st.st_ino &&
        same_time(index.mtime, st.st_mtim))
        return &index;

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return nullptr;
    index.by_form.clear();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        auto [it, inserted] = index.by_form.try_emplace(dos_form(name), name);
        if (!inserted && name < it->second) it->second = name;
    }
    closedir(dir);
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.mtime = st.st_mtim;
    index.trusted = st.st_mtim.tv_sec + RACY_SECONDS < now.tv_sec;
    return &index;
}

bool hidden_from_scan(const std::string& name) {
    if (name.empty() || name[0] == '.') return true;
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::string dos_form(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    std::string form(base.substr(0, 8));
    if (!ext.empty()) {
        form += '.';
        form += ext.substr(0, 3);
    }
    for (char& c : form) c = lower_ascii(c);
    return form;
}

std::string dos_posix_path(std::string_view dos_path) {
    std::string path(dos_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::optional<std::string> dos_lookup(std::string_view dos_path) {
    std::string path = dos_posix_path(dos_path);
    if (path.empty()) return std::nullopt;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return path;
    SplitPath split = split_posix_path(path);
    if (split.name.empty()) return std::nullopt;
    const DirectoryIndex* index = directory_index(split.directory);
    if (!index) return std::nullopt;
    auto it = index->by_form.find(dos_form(split.name));
    if (it == index->by_form.end()) return std::nullopt;
    if (split.directory == "." && path.find('/') == std::string::npos) return it->second;
    if (split.directory == "/") return "/" + it->second;
    return split.directory + "/" + it->second;
}

std::string dos_create_path(std::string_view dos_path) {
    if (auto found = dos_lookup(dos_path)) return *found;
    return dos_posix_path(dos_path);
}

bool dos_find_first(std::string_view dos_path, DosFileInfo& info) {
    std::optional<std::string> path = dos_lookup(dos_path);
    if (!path) return false;
    struct stat st;
    if (stat(path->c_str(), &st) != 0) return false;
    info = {};
    if (S_ISDIR(st.st_mode))
        info.attribute = DOS_ATTR_DIRECTORY;
    else
        info.attribute = DOS_ATTR_ARCHIVE;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) info.attribute |= DOS_ATTR_READ_ONLY;
    if (split_posix_path(*path).name.starts_with('.')) info.attribute |= DOS_ATTR_HIDDEN;
    dos_time_words(st.st_mtim.tv_sec, info.time, info.date);
    constexpr auto max_size = std::numeric_limits<std::uint32_t>::max();
    info.size = st.st_size > static_cast<off_t>(max_size) ? max_size : static_cast<std::uint32_t>(st.st_size);
    return true;
}

std::vector<DosDirEntry> dos_search_directory() {
    std::vector<DosDirEntry> entries;
    DIR* dir = opendir(".");
    if (!dir) return entries;
    struct Candidate {
        std::string name;
        std::int64_t mtime;
    };
    std::vector<Candidate> candidates;
    int dir_fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (hidden_from_scan(name)) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        candidates.push_back({std::move(name), static_cast<std::int64_t>(st.st_mtim.tv_sec)});
    }
    closedir(dir);
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });

    std::unordered_map<std::string, bool> delivered;
    for (const Candidate& c : candidates) {
        std::string form = dos_form(c.name);
        if (!delivered.emplace(form, true).second) continue;
        DosDirEntry e;
        std::fill(std::begin(e.name), std::end(e.name), ' ');
        std::fill(std::begin(e.ext), std::end(e.ext), ' ');
        std::size_t dot = form.find('.');
        std::string base = form.substr(0, dot);
        std::string ext = dot == std::string::npos ? std::string{} : form.substr(dot + 1);
        for (std::size_t i = 0; i < base.size() && i < 8; ++i) e.name[i] = upper_ascii(base[i]);
        for (std::size_t i = 0; i < ext.size() && i < 3; ++i) e.ext[i] = upper_ascii(ext[i]);
        dos_time_words(c.mtime, e.time, e.date);
        entries.push_back(e);
    }
    return entries;
}

void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    std::tm tm{};
    std::time_t t = static_cast<std::time_t>(mtime);
    bool converted = static_cast<std::int64_t>(t) == mtime && localtime_r(&t, &tm) != nullptr;
    int year = converted ? tm.tm_year + 1900 : (mtime < 0 ? 0 : 9999);
    if (year < 1980) {
        time = 0;
        date = (0 << 9) | (1 << 5) | 1;
        return;
    }
    if (year > 2043) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | (58 / 2));
        date = static_cast<std::uint16_t>(((2043 - 1980) << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}
