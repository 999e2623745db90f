// The DOS view of POSIX directories: case-insensitive 8.3 names over a file
// system whose names are neither.
#include "platform/dos_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos_clock.h"
#include "platform/dos_dirs.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/internal/form_table.h"
#include "platform/internal/lookup.h"
#include "platform/internal/open_directory.h"

namespace {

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

// One directory's names with a DOS shape, and for each DOS form the first
// of them in byte order. Kept between calls so that a program asking for
// many missing names (make over hundreds of files) reads a directory once,
// not once per name. The names sit in one buffer and the form table holds
// their offsets: a directory of a thousand names costs a few allocations,
// not thousands.
class DirectoryIndex {
public:
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    bool trusted = false;
    std::uint64_t stretch = 0;  // the DosNoWritesStretch it was read in, or 0

    void start() {
        names_.clear();
        offsets_.clear();
    }
    // Takes in a name of the directory; one without a DOS shape is found by
    // its exact bytes alone, never through the index.
    void add(std::string_view name) {
        if (!dos_has_shape(name)) return;
        offsets_.push_back(static_cast<std::uint32_t>(names_.size()));
        names_.append(name);
        names_ += '\0';
    }
    // Builds the form table from the names added since start.
    void finish() {
        forms_ = FormTable(offsets_.size());
        auto comes_first = [&](std::uint32_t a, std::uint32_t b) { return name_at(a) < name_at(b); };
        for (std::uint32_t offset : offsets_) forms_.offer(*FormTable::key_of(name_at(offset)), offset, comes_first);
        offsets_ = {};
    }
    // The first name in byte order whose DOS form is the DOS form of name.
    std::optional<std::string_view> with_form_of(std::string_view name) const {
        std::optional<FormTable::Key> key = FormTable::key_of(name);
        std::optional<std::uint32_t> offset = key ? forms_.find(*key) : std::nullopt;
        if (!offset) return std::nullopt;
        return name_at(*offset);
    }

private:
    std::string_view name_at(std::uint32_t offset) const { return std::string_view(names_.data() + offset); }

    std::string names_;
    std::vector<std::uint32_t> offsets_;
    FormTable forms_{0};
};

std::unordered_map<std::string, DirectoryIndex> index_cache;

// DosNoWritesStretch: how many are alive, and which stretch they make (0: none).
int stretches_alive = 0;
std::uint64_t stretch_serial = 0;
std::uint64_t current_stretch = 0;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// File-system time stamps come from a coarse clock. A directory changed in the
// same tick as it was read could change again without a new time stamp, so an
// index is only trusted once its directory's time stamp is safely in the past.
constexpr std::time_t RACY_SECONDS = 2;

bool unchanged(const DirectoryIndex& index, const struct stat& st) {
    return index.device == st.st_dev && index.inode == st.st_ino && same_time(index.mtime, st.st_mtim);
}

bool trusted_and_current(const DirectoryIndex& index, const struct stat& st) {
    return index.trusted && unchanged(index, st);
}

// The index of a directory as it stands: the one kept while it is trusted
// and current, or, in a stretch without writes, while the directory's stat
// stays as it was when it was read in the stretch; else read again.
const DirectoryIndex* directory_index(const std::string& directory) {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0) return nullptr;
    if (!S_ISDIR(st.st_mode)) return nullptr;
    DirectoryIndex& index = index_cache[directory];
    if (trusted_and_current(index, st)) return &index;
    if (current_stretch != 0 && index.stretch == current_stretch && unchanged(index, st)) return &index;

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = open_directory(directory.c_str());
    if (!dir) return nullptr;
    index.start();
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        index.add(name);
    }
    closedir(dir);
    index.finish();
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.mtime = st.st_mtim;
    index.trusted = st.st_mtim.tv_sec + RACY_SECONDS < now.tv_sec;
    index.stretch = current_stretch;
    return &index;
}

// A file the search lists: its name zero-padded to the 12 bytes that a name
// with a DOS shape has at most (names hold no NUL, so the padding sorts
// before every byte), and its DOS time words.
struct Listed {
    char name[12];
    std::uint16_t time;
    std::uint16_t date;
};

// The indexes of the names in byte order: a stable counting sort by each
// byte from the last to the first, no comparison to guess wrong.
// layered graph 30 x 30: 4.47 -> 4.22 ms, against std::sort.
std::vector<std::uint32_t> byte_order(const std::vector<Listed>& listed) {
    std::size_t n = listed.size();
    std::vector<std::uint32_t> order(n), sorted(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    for (std::size_t place = sizeof Listed::name; place-- > 0;) {
        auto byte = [&](std::uint32_t i) { return static_cast<unsigned char>(listed[i].name[place]); };
        std::array<std::uint32_t, 256> count{};
        for (std::uint32_t i = 0; i < n; ++i) ++count[byte(i)];
        std::uint32_t start = 0;
        for (std::uint32_t& c : count) start += std::exchange(c, start);
        for (std::uint32_t i : order) sorted[count[byte(i)]++] = i;
        order.swap(sorted);
    }
    return order;
}

}  // namespace

namespace {

std::optional<std::string> found_by_form(const DirectoryIndex& index, const std::string& path, const SplitPath& split) {
    std::optional<std::string_view> found = index.with_form_of(split.name);
    if (!found) return std::nullopt;
    if (split.directory == "." && path.find('/') == std::string::npos) return std::string(*found);
    if (split.directory == "/") return "/" + std::string(*found);
    return split.directory + "/" + std::string(*found);
}

std::string joined(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// A path's last component, trailing slashes aside.
std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> dos_posix_lookup(const std::string& path, bool by_form) {
    if (path.empty()) return std::nullopt;
    SplitPath split = split_posix_path(path);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return path;
    if (split.name.empty()) {
        // "dir/": the directory itself, by its DOS form.
        std::optional<std::string> directory = dos_posix_lookup(split.directory, true);
        if (!directory || *directory == split.directory) return std::nullopt;
        return *directory + "/";
    }
    const DirectoryIndex* index = directory_index(split.directory);
    if (!index) {
        // The directory may be there under another spelling of its DOS
        // form, as every component of a path is looked up.
        std::optional<std::string> directory = dos_posix_lookup(split.directory, true);
        if (!directory || *directory == split.directory) return std::nullopt;
        return dos_posix_lookup(joined(*directory, split.name), by_form);
    }
    if (!by_form) return std::nullopt;
    return found_by_form(*index, path, split);
}

std::optional<std::string> dos_lookup(std::string_view dos_path) {
    return dos_posix_lookup(dos_posix_path(dos_path), true);
}

std::optional<std::string> dos_lookup_to_change(std::string_view dos_path) {
    std::string path = dos_posix_path(dos_path);
    return dos_posix_lookup(path, dos_has_shape(last_component(path)));
}

std::string dos_new_path(std::string_view dos_path) {
    std::string path = dos_posix_path(dos_path);
    SplitPath split = split_posix_path(path);
    if (split.name.empty()) return path;
    std::optional<std::string> directory = dos_posix_lookup(split.directory, true);
    if (!directory || *directory == split.directory) return path;
    return joined(*directory, split.name);
}

DosNoWritesStretch::DosNoWritesStretch() {
    if (stretches_alive++ == 0) current_stretch = ++stretch_serial;
}

DosNoWritesStretch::~DosNoWritesStretch() {
    if (--stretches_alive == 0) current_stretch = 0;
}

std::optional<DosStamp> dos_directory_stamp(std::string_view dos_path) {
    SplitPath split = split_posix_path(dos_posix_path(dos_path));
    auto cached = index_cache.find(split.directory);
    if (cached == index_cache.end() || !cached->second.trusted) return std::nullopt;
    struct stat st;
    if (stat(split.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !trusted_and_current(cached->second, st))
        return std::nullopt;
    return DosStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<DosStamp> dos_file_stamp(const std::string& posix_path) {
    struct stat st;
    if (stat(posix_path.c_str(), &st) != 0) return std::nullopt;
    return DosStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

bool dos_same_file_named(std::string_view source, std::string_view destination) {
    if (dos_device(source) != DEVICE_NONE || dos_device(destination) != DEVICE_NONE) return false;
    std::optional<std::string> read = dos_lookup(source);
    std::optional<std::string> written = dos_lookup_to_change(destination);
    struct stat a, b;
    return read && written && stat(read->c_str(), &a) == 0 && stat(written->c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string dos_create_path(std::string_view dos_path) {
    if (auto found = dos_lookup_to_change(dos_path)) return *found;
    return dos_new_path(dos_path);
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

namespace {

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

DosFileMark dos_mark_file(std::string_view dos_path) {
    DosFileMark mark;
    mark.path = dos_posix_path(dos_path);
    // The coarse clock is the one file times come from: a file changed after
    // this moment has a status-change time no earlier than it.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    mark.taken_at = nanoseconds(now);
    struct stat st;
    if (stat(mark.path.c_str(), &st) == 0) mark.mtime = nanoseconds(st.st_mtim);
    return mark;
}

std::optional<std::string> dos_changed_since(std::string_view dos_path, const DosFileMark& mark) {
    std::optional<std::string> path = dos_lookup(dos_path);
    struct stat st;
    if (!path || stat(path->c_str(), &st) != 0) return std::nullopt;
    if (*path == mark.path) {
        if (!mark.mtime || *mark.mtime != nanoseconds(st.st_mtim)) return path;
        return std::nullopt;
    }
    // Another entry of the same form, which the exact look did not see: the
    // status-change time, which no program can set, says whether it is new.
    if (nanoseconds(st.st_ctim) >= mark.taken_at) return path;
    return std::nullopt;
}

std::optional<std::string> dos_delete(std::string_view dos_path) {
    std::optional<std::string> path = dos_lookup_to_change(dos_path);
    struct stat st;
    if (!path || lstat(path->c_str(), &st) != 0 || S_ISDIR(st.st_mode) || unlink(path->c_str()) != 0)
        return std::nullopt;
    return path;
}

namespace {

// The regular files of a directory (links followed) that have a DOS shape,
// with their time words, in the directory's order.
std::vector<Listed> listed_files(DIR* dir) {
    std::vector<Listed> listed;
    int dir_fd = dirfd(dir);
    DosLocalClock clock;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        std::size_t length = std::strlen(name);
        if (!dos_has_shape(std::string_view(name, length))) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        Listed& l = listed.emplace_back();
        std::memset(l.name, 0, sizeof l.name);
        std::memcpy(l.name, name, length);
        clock.words(st.st_mtim.tv_sec, l.time, l.date);
    }
    return listed;
}

// The entries of the files listed, in the order given. The 8.3 fields
// written out in capitals are the DOS form itself (every name listed has a
// DOS shape).
std::vector<DosDirEntry> entries_in_order(const std::vector<Listed>& listed, const std::vector<std::uint32_t>& order) {
    std::vector<DosDirEntry> entries;
    entries.reserve(order.size());
    for (std::uint32_t i : order) {
        const Listed& l = listed[i];
        DosDirEntry& e = entries.emplace_back();
        dos_put_fields(std::string_view(l.name, strnlen(l.name, sizeof l.name)), e.name, e.ext, ASCII_UPPER);
        e.time = l.time;
        e.date = l.date;
    }
    return entries;
}

// Of entries in byte order, the first of each DOS form: a DOS directory
// holds each name once. A pass of its own over the entries made, whose
// fields, read as words, are no longer waiting to be stored byte by byte.
void keep_first_of_each_form(std::vector<DosDirEntry>& entries) {
    static_assert(offsetof(DosDirEntry, ext) == 8);
    FormTable forms(entries.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FormTable::Key key;
        std::memcpy(key.data(), entries[i].name, key.size());  // name and extension
        if (forms.offer(key, static_cast<std::uint32_t>(kept))) entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

}  // namespace

std::vector<DosDirEntry> dos_search_directory() {
    DIR* dir = open_directory(".");
    if (!dir) return {};
    std::vector<Listed> listed = listed_files(dir);
    std::vector<DosDirEntry> entries = entries_in_order(listed, byte_order(listed));
    keep_first_of_each_form(entries);
    // Closed last: the directory's buffer, the list and the order are then
    // given back together and side by side, one piece that a large block
    // taken after the search (make's item table) fits in, on pages already
    // there. layered graph 30 x 30: 4.69 -> 4.49 ms, against closing it once read.
    closedir(dir);
    return entries;
}
