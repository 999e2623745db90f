// DEL (ERASE), REN (RENAME) and DIR: the commands that work on the files a
// name or pattern finds.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/dos.h"
#include "platform/dos_time.h"
#include "platform/failures.h"

namespace {

// DIR pauses after this many lines with /P, as a 25-line screen needs.
constexpr int LINES_PER_PAGE = 23;
// DIR /W puts this many names on a line.
constexpr int NAMES_PER_LINE = 5;

std::string directory_part(std::string_view name) { return std::string(dos_directory_part(name)); }

bool is_directory(std::string_view name) {
    DosFileInfo info;
    return !dos_has_wildcards(name) && dos_find_first(name, info) && (info.attribute & DOS_ATTR_DIRECTORY);
}

// A directory, a drive or a name ending in '\' stands for all its files.
std::string all_files_of(std::string name) {
    if (dos_ends_in_separator(name)) return name + "*.*";
    if (is_directory(name)) return name + "\\*.*";
    return name;
}

// True for a pattern whose both fields are nothing but '?': "*.*",
// "????????.???". Such a pattern gives back every name unchanged.
bool matches_everything(std::string_view pattern) {
    std::string_view name = pattern.substr(directory_part(pattern).size());
    return name.find_first_not_of("*?.") == std::string_view::npos &&
           dos_apply_template(name, "abcdefgh.ijk") == "abcdefgh.ijk";
}

int delete_matches(Session& s, const std::string& spec) {
    std::string pattern = all_files_of(spec);
    if (matches_everything(pattern) && !ask_yes_no(s, "Are you sure (Y/N)?")) return DONE;
    std::vector<DosFound> found = dos_find_all(pattern, false, true);
    // Nothing to delete is the state wanted: makefiles delete what may not
    // be there (a response file before writing it again, "clean" twice).
    if (found.empty()) {
        fail("File not found");
        return DONE;
    }
    int status = DONE;
    // A file without write permission is read-only, which DOS does not delete.
    for (const DosFound& f : found)
        if ((f.info.attribute & DOS_ATTR_READ_ONLY) || !dos_delete(f.path)) status = fail("Access denied");
    return status;
}

// The two fields of a name for a directory line: base and extension, cut to
// 8 and 3 characters; "." and ".." are bases.
void fields(const std::string& name, std::string& base, std::string& ext) {
    DosNameFields f = dos_entry_fields(name);
    base = f.base;
    ext = f.ext;
}

std::string entry_line(const DosFound& f) {
    std::string base, ext;
    fields(f.name, base, ext);
    char size[32];
    if (f.info.attribute & DOS_ATTR_DIRECTORY)
        std::snprintf(size, sizeof size, " <DIR>   ");
    else
        std::snprintf(size, sizeof size, "%9lu", static_cast<unsigned long>(f.info.size));
    DosDateTime at = dos_decode_stamp(f.info.time, f.info.date);
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %-3s%s  %2d-%02d-%02d  %2d:%02d%c\n", base.c_str(), ext.c_str(), size,
                  at.month, at.day, at.year % 100, at.hour % 12 == 0 ? 12 : at.hour % 12, at.minute,
                  at.hour < 12 ? 'a' : 'p');
    return line;
}

std::string wide_lines(const std::vector<DosFound>& found) {
    std::string out, row;
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::string base, ext;
        fields(found[i].name, base, ext);
        char cell[32];
        std::snprintf(cell, sizeof cell, "%-8s %-3s    ", base.c_str(), ext.c_str());
        row += cell;
        if ((i + 1) % NAMES_PER_LINE == 0 || i + 1 == found.size()) {
            out += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
            row.clear();
        }
    }
    return out;
}

// DIR's pattern: all files when it names none, a directory or a drive;
// ".*" added to a name without an extension; "*" before a bare extension.
std::string dir_pattern(std::string name) {
    if (name.empty()) return "*.*";
    name = all_files_of(name);
    std::string directory = directory_part(name);
    std::string file = name.substr(directory.size());
    if (file.empty()) file = "*.*";
    if (file[0] == '.' && file != "." && file != "..") file = "*" + file;
    if (file.find('.') == std::string::npos) file += ".*";
    return directory + file;
}

}  // namespace

int command_del(Session& s, std::string_view args) {
    std::vector<std::string> specs = split_words(args);
    if (specs.empty()) return fail("Required parameter missing");
    int status = DONE;
    for (const std::string& spec : specs) {
        std::optional<std::string> name = drive_argument(s, spec);
        if (!name) {
            status = fail("Invalid drive specification");
            continue;
        }
        if (delete_matches(s, *name) != DONE) status = FAILED;
    }
    return status;
}

// REN old new: new is a name (a pattern for many) in old's directory.
int command_ren(Session&, std::string_view args) {
    std::vector<std::string> words = split_words(args);
    if (words.empty()) return fail("Required parameter missing");
    if (words.size() != 2) return fail("Invalid number of parameters");
    const std::string& to = words[1];
    if (dos_has_separator(to)) return fail("Invalid parameter");
    std::vector<DosFound> found = dos_find_all(words[0], false, true);
    if (found.empty()) return fail("Duplicate file name or File not found");
    std::string directory = directory_part(words[0]);
    int status = DONE;
    for (const DosFound& f : found) {
        std::string name = dos_has_wildcards(to) ? dos_apply_template(to, f.name) : to;
        if (dos_rename(f.path, directory + name) != 0) status = fail("Duplicate file name or File not found");
    }
    return status;
}

int command_dir(Session& s, std::string_view args) {
    bool wide = false, paged = false;
    std::vector<std::string> names;
    for (const std::string& word : split_words(args)) {
        if (is_switch(word, 'W'))
            wide = true;
        else if (is_switch(word, 'P'))
            paged = true;
        else if (word.size() == 2 && word[0] == '/')
            return fail("Invalid parameter");
        else
            names.push_back(word);
    }
    if (names.size() > 1) return fail("Invalid number of parameters");
    std::optional<std::string> name = drive_argument(s, names.empty() ? "" : names[0]);
    if (!name) return fail("Invalid drive specification");
    std::string pattern = dir_pattern(*name);
    std::string directory = directory_part(pattern);
    std::optional<std::string> full = dos_true_name(directory.empty() ? "." : directory);
    if (!full) return fail("Path not found");

    std::vector<DosFound> found = dos_find_all(pattern, true);
    std::string shown = dos_display_path(*full);
    std::string out = "\n Volume in drive " + shown.substr(0, 1) + " has no label\n";
    out += " Directory of  " + shown + "\n\n";
    if (found.empty()) {
        print(out);
        return fail("File not found");
    }
    if (wide) {
        out += wide_lines(found);
    } else {
        for (const DosFound& f : found) out += entry_line(f);
    }
    char total[96];
    std::snprintf(total, sizeof total, "%9zu File(s) %9llu bytes free\n", found.size(),
                  static_cast<unsigned long long>(dos_disk_free(full->c_str()).value_or(0)));
    out += total;

    int lines = 0;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at) + 1;
        if (paged && lines == LINES_PER_PAGE) {
            lines = 0;
            if (pause_for_key() == BREAK) return BREAK;
        }
        print(std::string_view(out).substr(at, end - at));
        ++lines;
        at = end;
    }
    return DONE;
}
