// The DOS view of POSIX directories: case-insensitive 8.3 names over a file
// system whose names are neither.
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <unordered_set>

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
    std::unordered_set<std::string> names;  // every name, for exact matches
};

std::unordered_map<std::string, DirectoryIndex> index_cache;

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File-system time stamps come from a coarse clock. A directory changed in the
// same tick as it was read could change again without a new time stamp, so an
// index is only trusted once its directory's time stamp is safely in the past.
constexpr std::time_t RACY_SECONDS = 2;

bool trusted_and_current(const DirectoryIndex& index, const struct stat& st) {
    return index.trusted && index.device == st.st_dev && index.inode == st.st_ino &&
           same_time(index.mtime, st.st_mtim);
}

// known: the directory's stat when the caller has it.
const DirectoryIndex* directory_index(const std::string& directory, const struct stat* known = nullptr) {
    struct stat st;
    if (known)
        st = *known;
    else if (stat(directory.c_str(), &st) != 0)
        return nullptr;
    if (!S_ISDIR(st.st_mode)) return nullptr;
    DirectoryIndex& index = index_cache[directory];
    if (trusted_and_current(index, st)) return &index;

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return nullptr;
    index.by_form.clear();
    index.names.clear();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (dos_has_shape(name)) {
            auto [it, inserted] = index.by_form.try_emplace(dos_form(name), name);
            if (!inserted && name < it->second) it->second = name;
        }
        index.names.insert(std::move(name));
    }
    closedir(dir);
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.mtime = st.st_mtim;
    index.trusted = st.st_mtim.tv_sec + RACY_SECONDS < now.tv_sec;
    return &index;
}

// The first bytes of a name (at most 8) as a big-endian number, zero-padded.
std::uint64_t big_endian_prefix(const char* name, std::size_t length) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(name[i]) : 0);
    return prefix;
}

// DOS time and date words of a local time (tm valid when converted).
void time_words(bool converted, const std::tm& tm, std::int64_t mtime, std::uint16_t& time,
                std::uint16_t& date) {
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

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// localtime_r for many time stamps close together, as the files of one
// directory mostly are. localtime_r searches the zone's rules on every call;
// here it runs at the two ends of each quarter hour met, and where both ends
// have the same UTC offset the times between are that offset away.
class LocalClock {
public:
    bool convert(std::time_t t, std::tm& tm) {
        constexpr std::time_t span = 15 * 60;
        constexpr std::time_t limit = std::time_t{1} << 40;
        if (t <= -limit || t >= limit) return localtime_r(&t, &tm) != nullptr;
        std::time_t start = t - ((t % span) + span) % span;
        if (!known_ || start != start_) {
            known_ = true;
            start_ = start;
            steady_ = false;
            std::time_t last = start + span - 1;
            std::tm a{}, b{};
            if (localtime_r(&start, &a) && localtime_r(&last, &b)) {
                offset_ = local_seconds(a) - start;
                steady_ = local_seconds(b) - last == offset_;
            }
        }
        if (!steady_) return localtime_r(&t, &tm) != nullptr;
        std::int64_t local = static_cast<std::int64_t>(t) + offset_;
        std::int64_t days = (local >= 0 ? local : local - 86399) / 86400;
        std::int64_t seconds = local - days * 86400;
        if (days != day_) {
            day_ = days;
            civil_from_days(days, year_, month_, mday_);
        }
        tm = {};
        tm.tm_year = static_cast<int>(year_ - 1900);
        tm.tm_mon = month_ - 1;
        tm.tm_mday = mday_;
        tm.tm_hour = static_cast<int>(seconds / 3600);
        tm.tm_min = static_cast<int>(seconds / 60 % 60);
        tm.tm_sec = static_cast<int>(seconds % 60);
        return true;
    }

private:
    static std::int64_t local_seconds(const std::tm& tm) {
        return days_from_civil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
               tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    }

    bool known_ = false;
    bool steady_ = false;
    std::time_t start_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t day_ = std::numeric_limits<std::int64_t>::min();  // the local day last converted
    std::int64_t year_ = 0;
    int month_ = 0;
    int mday_ = 0;
};

// The 8.3 fields of the entries delivered so far, for finding repeats: an
// open-addressed table, at most half full for the entries expected.
class FormSet {
public:
    explicit FormSet(std::size_t expected) {
        std::size_t size = 16;
        while (size < expected * 2) size *= 2;
        slots_.assign(size, 0);
        keys_.reserve(expected);
    }

    // False when an entry with the same fields is already in. At most
    // `expected` entries go in.
    bool insert(const DosDirEntry& e) {
        Key key;
        std::memcpy(key.bytes, e.name, 8);
        std::memcpy(key.bytes + 8, e.ext, 3);
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, key.bytes, 8);
        std::memcpy(&tail, key.bytes + 8, 3);
        std::uint64_t hash = (head ^ (tail * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) {
                keys_.push_back(key);
                slots_[i] = static_cast<std::uint32_t>(keys_.size());
                return true;
            }
            if (std::memcmp(keys_[slots_[i] - 1].bytes, key.bytes, sizeof key.bytes) == 0) return false;
        }
    }

private:
    struct Key {
        char bytes[11];
    };
    std::vector<Key> keys_;
    std::vector<std::uint32_t> slots_;  // 1 + index into keys_, 0 when free
};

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

bool dos_has_shape(std::string_view name) {
    std::size_t dot = name.find('.');
    std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    if (base < 1 || base > 8) return false;
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot + 1);
        if (ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    }
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string dos_posix_path(std::string_view dos_path) {
    std::string path = dos_map_drive(dos_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace {

std::optional<std::string> found_by_form(const DirectoryIndex& index, const std::string& path,
                                         const SplitPath& split) {
    auto it = index.by_form.find(dos_form(split.name));
    if (it == index.by_form.end()) return std::nullopt;
    if (split.directory == "." && path.find('/') == std::string::npos) return it->second;
    if (split.directory == "/") return "/" + it->second;
    return split.directory + "/" + it->second;
}

}  // namespace

std::optional<std::string> dos_lookup(std::string_view dos_path) {
    std::string path = dos_posix_path(dos_path);
    if (path.empty()) return std::nullopt;
    SplitPath split = split_posix_path(path);
    // In a directory whose index was trusted, one look at the directory
    // answers both the exact name and the DOS form while the index is
    // current (a program search tries four names in each directory).
    struct stat dir_st;
    bool dir_known = false;
    if (!split.name.empty() && split.name != "." && split.name != "..") {
        auto cached = index_cache.find(split.directory);
        if (cached != index_cache.end() && cached->second.trusted &&
            stat(split.directory.c_str(), &dir_st) == 0) {
            dir_known = true;
            const DirectoryIndex& index = cached->second;
            if (S_ISDIR(dir_st.st_mode) && trusted_and_current(index, dir_st)) {
                if (index.names.count(split.name)) return path;
                return found_by_form(index, path, split);
            }
        }
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return path;
    if (split.name.empty()) return std::nullopt;
    const DirectoryIndex* index = directory_index(split.directory, dir_known ? &dir_st : nullptr);
    if (!index) return std::nullopt;
    return found_by_form(*index, path, split);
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
    std::optional<std::string> path = dos_lookup(dos_path);
    struct stat st;
    if (!path || lstat(path->c_str(), &st) != 0 || S_ISDIR(st.st_mode) || unlink(path->c_str()) != 0)
        return std::nullopt;
    return path;
}

std::vector<DosDirEntry> dos_search_directory() {
    std::vector<DosDirEntry> entries;
    DIR* dir = opendir(".");
    if (!dir) return entries;
    // All names in one buffer; what is sorted is a small key per name: the
    // first 8 bytes, big-endian, compare as the bytes do (names hold no NUL,
    // so a short name's zero padding sorts first).
    struct Candidate {
        std::size_t offset;
        std::size_t length;
        std::int64_t mtime;
    };
    struct Key {
        std::uint64_t prefix;
        std::size_t index;  // into candidates
    };
    std::string names;
    std::vector<Candidate> candidates;
    std::vector<Key> keys;
    int dir_fd = dirfd(dir);
    // Room for every entry the directory's size allows (at least 16 bytes
    // each), so that the lists are not copied as they grow; what stays
    // unused is never touched.
    struct stat dir_st;
    if (fstat(dir_fd, &dir_st) == 0 && dir_st.st_size > 0) {
        auto size = static_cast<std::size_t>(dir_st.st_size);
        std::size_t estimate = std::min<std::size_t>(size / 16 + 16, std::size_t{1} << 16);
        candidates.reserve(estimate);
        keys.reserve(estimate);
        names.reserve(std::min<std::size_t>(size, std::size_t{1} << 20));
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        std::size_t length = std::strlen(name);
        if (!dos_has_shape(std::string_view(name, length))) continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        std::uint64_t prefix = 0;
        if (length >= 8) {
            std::memcpy(&prefix, name, 8);
            if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
            else if constexpr (std::endian::native != std::endian::big)
                prefix = big_endian_prefix(name, 8);
        } else {
            prefix = big_endian_prefix(name, length);
        }
        keys.push_back({prefix, candidates.size()});
        candidates.push_back({names.size(), length, static_cast<std::int64_t>(st.st_mtim.tv_sec)});
        names.append(name, length);
    }
    closedir(dir);
    auto view = [&names](const Candidate& c) { return std::string_view(names).substr(c.offset, c.length); };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return view(candidates[a.index]) < view(candidates[b.index]);
    });

    // Each DOS form once, the first in byte order. The 8.3 fields written out
    // in capitals are the form itself (every name listed has a DOS shape).
    FormSet delivered(candidates.size());
    LocalClock clock;
    entries.reserve(candidates.size());
    for (const Key& k : keys) {
        const Candidate& c = candidates[k.index];
        std::string_view name = view(c);
        DosDirEntry e;
        std::fill(std::begin(e.name), std::end(e.name), ' ');
        std::fill(std::begin(e.ext), std::end(e.ext), ' ');
        std::size_t dot = name.find('.');
        std::string_view base = name.substr(0, dot);
        std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
        for (std::size_t i = 0; i < base.size() && i < 8; ++i) e.name[i] = upper_ascii(base[i]);
        for (std::size_t i = 0; i < ext.size() && i < 3; ++i) e.ext[i] = upper_ascii(ext[i]);
        if (!delivered.insert(e)) continue;
        std::tm tm{};
        std::time_t t = static_cast<std::time_t>(c.mtime);
        bool converted = static_cast<std::int64_t>(t) == c.mtime && clock.convert(t, tm);
        time_words(converted, tm, c.mtime, e.time, e.date);
        entries.push_back(e);
    }
    return entries;
}

void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    std::tm tm{};
    std::time_t t = static_cast<std::time_t>(mtime);
    bool converted = static_cast<std::int64_t>(t) == mtime && localtime_r(&t, &tm) != nullptr;
    time_words(converted, tm, mtime, time, date);
}
