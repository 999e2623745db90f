#include "platform/program_search.h"

#include <utility>
#include <vector>

#include "platform/dos.h"

namespace {

// The extension of a name is taken from its last component, so a dot in a
// directory (..\bin\cc, ./cc) is not taken for one.
std::string_view extension_of(std::string_view name) {
    std::size_t dot = name.find('.', dos_name_start(name));
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// What one search looked at: a path into each directory tried, and whether
// an entry was found there and refused (not readable, not executable), which
// can change without any change of its directory's names.
struct Trail {
    std::vector<std::string> directories;
    bool refused = false;
};

// A .com, .exe or .bat file exists for the search when it can be opened for
// reading; any other program file must be executable.
std::optional<ProgramFile> found(ProgramKind kind, const std::string& path, Trail& trail) {
    std::optional<std::string> entry = dos_lookup(path);
    if (!entry) return std::nullopt;
    bool usable = kind == PROGRAM_POSIX ? dos_is_program_file(*entry) : dos_file_readable(*entry);
    if (!usable) {
        trail.refused = true;
        return std::nullopt;
    }
    return ProgramFile{kind, std::move(*entry)};
}

std::optional<ProgramFile> search_in(std::string_view dir, std::string_view name, Trail& trail) {
    struct Try {
        const char* extension;
        ProgramKind kind;
    };
    static constexpr Try TRIES[] = {
        {".com", PROGRAM_COM},
        {".exe", PROGRAM_EXE},
        {".bat", PROGRAM_BATCH},
    };
    std::string path(dir);
    if (!dir.empty() && !dos_ends_in_separator(dir)) path += '/';
    path += name;
    trail.directories.push_back(path);

    if (std::string_view extension = extension_of(name); !extension.empty()) {
        for (const Try& t : TRIES)
            if (extension == t.extension) return found(t.kind, path, trail);
        return found(PROGRAM_POSIX, path, trail);
    }
    std::size_t base = path.size();
    for (const Try& t : TRIES) {
        path.resize(base);
        path += t.extension;
        if (auto file = found(t.kind, path, trail)) return file;
    }
    path.resize(base);
    return found(PROGRAM_POSIX, path, trail);
}

std::optional<ProgramFile> search(std::string_view name, const std::optional<std::string>& path_value, Trail& trail) {
    if (auto file = search_in("", name, trail)) return file;
    if (dos_has_separator(name) || !path_value) return std::nullopt;
    std::string_view rest = *path_value;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(";:");
        std::string_view element = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (element.empty()) continue;
        if (auto file = search_in(element, name, trail)) return file;
    }
    return std::nullopt;
}

// Programs found, remembered: a build runs the same few programs hundreds
// of times, and each search looks at every directory before the one it
// finds the program in four times. An answer stands while each directory
// it looked in keeps the trusted index it had (so a program that a command
// has created since, there or in an earlier directory, is found) and the
// file found keeps its inode and status (so one that has lost its execute
// permission is not started). Nothing else is remembered.
// full build 400: 219.5 -> 212.4 ms, against a search for every command.
struct Remembered {
    std::string name;
    std::optional<std::string> path_value;
    std::vector<std::pair<std::string, DosStamp>> directories;
    DosStamp file;
    ProgramFile found;
};
std::vector<Remembered> remembered;

std::optional<ProgramFile> remembered_answer(std::string_view name, const std::optional<std::string>& path_value) {
    for (auto it = remembered.begin(); it != remembered.end(); ++it) {
        if (it->name != name || it->path_value != path_value) continue;
        bool current = dos_file_stamp(it->found.path) == it->file;
        for (const auto& [directory, stamp] : it->directories)
            current = current && dos_directory_stamp(directory) == stamp;
        if (current) return it->found;
        remembered.erase(it);
        return std::nullopt;
    }
    return std::nullopt;
}

void remember(std::string_view name, const std::optional<std::string>& path_value, const Trail& trail,
              const ProgramFile& file) {
    if (trail.refused) return;
    Remembered r{std::string(name), path_value, {}, {}, file};
    for (const std::string& directory : trail.directories) {
        std::optional<DosStamp> stamp = dos_directory_stamp(directory);
        if (!stamp) return;
        r.directories.emplace_back(directory, *stamp);
    }
    std::optional<DosStamp> stamp = dos_file_stamp(file.path);
    if (!stamp) return;
    r.file = *stamp;
    remembered.push_back(std::move(r));
}

}  // namespace

std::optional<ProgramFile> find_program_file(std::string_view name, const std::optional<std::string>& path_value) {
    // An empty name would otherwise find dot-files such as ".com".
    if (name.empty()) return std::nullopt;
    if (auto file = remembered_answer(name, path_value)) return file;
    DosNoWritesStretch one_look;  // the four tries in a directory read it once
    Trail trail;
    std::optional<ProgramFile> file = search(name, path_value, trail);
    if (file) remember(name, path_value, trail, *file);
    return file;
}
