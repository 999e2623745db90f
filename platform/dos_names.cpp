// DOS wildcards over 8.3 names, and drive letters mapped to directories.
#include "platform/dos_names.h"

#include <stdlib.h>

#include <algorithm>
#include <climits>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/dos_process.h"

namespace {

// One field of a pattern as DOS's file control block holds it: width
// characters, '*' turned into '?' up to the end, blanks behind the name.
std::string template_field(std::string_view field, std::size_t width) {
    std::string out(width, ' ');
    for (std::size_t i = 0; i < width && i < field.size(); ++i) {
        if (field[i] == '*') {
            out.replace(i, width - i, width - i, '?');
            break;
        }
        out[i] = field[i];
    }
    return out;
}

bool field_matches(std::string_view pattern, std::string_view field, std::size_t width) {
    std::string want = template_field(pattern, width);
    for (std::size_t i = 0; i < width; ++i) {
        char have = i < field.size() ? field[i] : ' ';
        if (want[i] != '?' && ascii_upper(want[i]) != ascii_upper(have)) return false;
    }
    return true;
}

std::string applied_field(std::string_view pattern, std::string_view field, std::size_t width) {
    std::string want = template_field(pattern, width);
    std::string out;
    for (std::size_t i = 0; i < width; ++i) {
        char c = want[i] == '?' ? (i < field.size() ? field[i] : ' ') : want[i];
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A mapped directory as the file system names it, so that it compares with
// what getcwd and realpath give.
std::string resolved(const std::string& directory) {
    char buffer[PATH_MAX];
    std::string path = realpath(directory.c_str(), buffer) ? std::string(buffer) : directory;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool dos_has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    DosNameFields want = dos_entry_fields(pattern);
    DosNameFields have = dos_entry_fields(name);
    return field_matches(want.base, have.base, 8) && field_matches(want.ext, have.ext, 3);
}

std::string dos_apply_template(std::string_view pattern, std::string_view name) {
    DosNameFields want = dos_entry_fields(pattern);
    DosNameFields have = dos_entry_fields(name);
    std::string base = applied_field(want.base, have.base, 8);
    std::string ext = applied_field(want.ext, have.ext, 3);
    return ext.empty() ? base : base + "." + ext;
}

std::string dos_posix_path(std::string_view dos_path) {
    std::string path = dos_map_drive(dos_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::optional<std::string> dos_drive_directory(char drive) {
    if (!ascii_letter(drive)) return std::nullopt;
    std::optional<std::string> directory = dos_getenv(std::string("DOSDRIVE_") + ascii_upper(drive));
    if (!directory || directory->empty()) return std::nullopt;
    return directory;
}

std::string dos_map_drive(std::string_view dos_path) {
    if (dos_path.size() < 2 || dos_path[1] != ':' || !ascii_letter(dos_path[0])) return std::string(dos_path);
    std::optional<std::string> directory = dos_drive_directory(dos_path[0]);
    if (!directory) return std::string(dos_path);
    std::string_view rest = dos_path.substr(2);
    std::string path = *directory;
    bool separated = !rest.empty() && (rest[0] == '/' || rest[0] == '\\');
    if (!rest.empty() && !separated && path.back() != '/') path += '/';
    if (separated && path.back() == '/') rest.remove_prefix(1);
    return path + std::string(rest);
}

std::string dos_display_path(std::string_view posix_path) {
    std::string path(posix_path);
    char drive = 'C';
    std::string rest = path;
    std::size_t longest = 0;  // length of the mapped directory taken, + 1
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::optional<std::string> directory = dos_drive_directory(letter);
        if (!directory) continue;
        std::string root = resolved(*directory);
        if (root == "/") root.clear();
        bool inside = path == root || (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
        if (!inside || root.size() + 1 <= longest) continue;
        longest = root.size() + 1;
        drive = letter;
        rest = path.substr(root.size());
    }
    std::string shown = std::string(1, drive) + ":" + (rest.empty() ? "/" : rest);
    for (char& c : shown)
        if (c == '/') c = '\\';
    return shown;
}
