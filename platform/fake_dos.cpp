// The DOS view in memory: dos_files.h answered from a table, for tests.
#include "platform/fake_dos.h"

#include <algorithm>
#include <map>

#include "platform/ascii.h"
#include "platform/dos_clock.h"
#include "platform/dos_dirs.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/internal/lookup.h"

namespace {

struct Entry {
    std::string path;  // the POSIX path as it was written
    std::string bytes;
    std::int64_t mtime = 0;
    bool directory = false;
};

std::map<std::string, Entry> table;  // by key_of
std::int64_t clock_now = FAKE_DOS_START_TIME;
std::vector<std::string> calls;

void note(std::string_view what, std::string_view name) {
    calls.push_back(std::string(what) + " " + std::string(name));
}

// Which components of a requested name may be cut to their DOS form when
// they have no DOS shape, as the DOS view cuts them: every one to read, the
// directories on the way to change.
enum Cut { CUT_NONE, CUT_DIRECTORIES, CUT_ALL };

// Each component by its DOS form when it has a DOS shape (or may be cut),
// else as it stands; "." and empty components left out, a leading '/' kept.
// Entries are filed under their key with CUT_NONE.
std::string key_of(std::string_view dos_path, Cut cut = CUT_NONE) {
    std::string path = dos_posix_path(dos_path);
    std::string key = path.starts_with('/') ? "/" : "";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = std::string_view(path).substr(start, end - start);
        bool last = path.find_first_not_of('/', end) == std::string::npos;
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (!key.empty() && key.back() != '/') key += '/';
        bool cut_here = cut == CUT_ALL || (cut == CUT_DIRECTORIES && !last);
        key += dos_has_shape(part) || (cut_here && part != "..") ? dos_form(part) : std::string(part);
    }
    return key;
}

// The POSIX path as written, "." components and doubled slashes left out.
std::string written(std::string_view dos_path) {
    std::string path = dos_posix_path(dos_path);
    std::string out = path.starts_with('/') ? "/" : "";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = std::string_view(path).substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    }
    return out;
}

// The entry a DOS path names: its exact name first, else the one of its cut
// form.
Entry* entry(std::string_view dos_path, Cut cut) {
    auto found = table.find(key_of(dos_path));
    if (found == table.end()) found = table.find(key_of(dos_path, cut));
    return found == table.end() ? nullptr : &found->second;
}

const Entry* to_read(std::string_view dos_path) { return entry(dos_path, CUT_ALL); }

Entry* to_change(std::string_view dos_path) { return entry(dos_path, CUT_DIRECTORIES); }

std::string_view leaf(const std::string& path) { return std::string_view(path).substr(path.rfind('/') + 1); }

std::int64_t nanoseconds(std::int64_t seconds) { return seconds * 1000000000; }

void make_entry(std::string_view dos_path, std::string_view bytes, std::int64_t mtime, bool directory) {
    std::string path = written(dos_path);
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string above = path.substr(0, slash);
        Entry& dir = table[key_of(above)];
        if (dir.path.empty()) dir = {above, {}, mtime, true};
    }
    table[key_of(path)] = {path, std::string(bytes), mtime, directory};
}

}  // namespace

void fake_dos_reset() {
    table.clear();
    calls.clear();
    clock_now = FAKE_DOS_START_TIME;
}

std::int64_t fake_dos_now() { return clock_now; }

std::int64_t fake_dos_tick() { return clock_now += 2; }

void fake_dos_write(std::string_view dos_path, std::string_view bytes) { fake_dos_write(dos_path, bytes, clock_now); }

void fake_dos_write(std::string_view dos_path, std::string_view bytes, std::int64_t mtime) {
    make_entry(dos_path, bytes, mtime, false);
}

void fake_dos_make_directory(std::string_view dos_path) { make_entry(dos_path, {}, clock_now, true); }

std::optional<std::string> fake_dos_read(std::string_view dos_path) {
    const Entry* e = to_read(dos_path);
    if (!e || e->directory) return std::nullopt;
    return e->bytes;
}

const std::vector<std::string>& fake_dos_log() { return calls; }

// ---- dos_files.h -------------------------------------------------------

std::optional<std::string> dos_posix_lookup(const std::string& path, bool by_form) {
    note("lookup", path);
    const Entry* e = by_form ? to_read(path) : to_change(path);
    if (!e || (!by_form && e->path != written(path))) return std::nullopt;
    return e->path;
}

std::optional<std::string> dos_lookup(std::string_view dos_path) {
    note("lookup", dos_path);
    const Entry* e = to_read(dos_path);
    if (!e) return std::nullopt;
    return e->path;
}

std::optional<std::string> dos_lookup_to_change(std::string_view dos_path) {
    note("lookup", dos_path);
    const Entry* e = to_change(dos_path);
    if (!e) return std::nullopt;
    return e->path;
}

std::string dos_new_path(std::string_view dos_path) {
    std::string path = written(dos_path);
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    const Entry* dir = to_read(path.substr(0, slash));
    return dir ? dir->path + path.substr(slash) : path;
}

bool dos_same_file_named(std::string_view source, std::string_view destination) {
    if (dos_device(source) != DEVICE_NONE || dos_device(destination) != DEVICE_NONE) return false;
    const Entry* read = to_read(source);
    return read && read == to_change(destination);
}

// Nothing is read that a stretch could spare.
DosNoWritesStretch::DosNoWritesStretch() = default;
DosNoWritesStretch::~DosNoWritesStretch() = default;

// No stamps: nothing above the view may take an answer as current.
std::optional<DosStamp> dos_directory_stamp(std::string_view) { return std::nullopt; }
std::optional<DosStamp> dos_file_stamp(const std::string&) { return std::nullopt; }

std::string dos_create_path(std::string_view dos_path) {
    if (auto found = dos_lookup_to_change(dos_path)) return *found;
    return dos_new_path(dos_path);
}

bool dos_find_first(std::string_view dos_path, DosFileInfo& info) {
    note("find", dos_path);
    const Entry* e = to_read(dos_path);
    if (!e) return false;
    info = {};
    info.attribute = e->directory ? DOS_ATTR_DIRECTORY : DOS_ATTR_ARCHIVE;
    if (leaf(e->path).starts_with('.')) info.attribute |= DOS_ATTR_HIDDEN;
    dos_time_words(e->mtime, info.time, info.date);
    info.size = static_cast<std::uint32_t>(e->bytes.size());
    return true;
}

std::vector<DosDirEntry> dos_search_directory() {
    calls.emplace_back("search");
    std::vector<const Entry*> here;
    for (const auto& [key, e] : table)
        if (!e.directory && key.find('/') == std::string::npos && dos_has_shape(e.path)) here.push_back(&e);
    std::sort(here.begin(), here.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
    std::vector<DosDirEntry> entries;
    for (const Entry* e : here) {
        DosDirEntry& d = entries.emplace_back();
        dos_put_fields(e->path, d.name, d.ext, ASCII_UPPER);
        dos_time_words(e->mtime, d.time, d.date);
    }
    return entries;
}

DosFileMark dos_mark_file(std::string_view dos_path) {
    note("mark", dos_path);
    DosFileMark mark;
    mark.path = written(dos_path);
    mark.taken_at = nanoseconds(clock_now);
    // By the exact name alone, as the real mark is taken.
    if (auto found = table.find(key_of(dos_path)); found != table.end()) mark.mtime = nanoseconds(found->second.mtime);
    return mark;
}

std::optional<std::string> dos_changed_since(std::string_view dos_path, const DosFileMark& mark) {
    note("changed", dos_path);
    const Entry* e = to_read(dos_path);
    if (!e || (mark.mtime && *mark.mtime == nanoseconds(e->mtime))) return std::nullopt;
    return e->path;
}

std::optional<std::string> dos_delete(std::string_view dos_path) {
    note("delete", dos_path);
    Entry* e = to_change(dos_path);
    if (!e || e->directory) return std::nullopt;
    std::string path = e->path;
    table.erase(key_of(path));
    return path;
}
