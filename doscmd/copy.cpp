// COPY: files one by one or joined with '+', wildcards in the sources and
// the destination, a directory or drive as the destination, /A and /B.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/output_file.h"

namespace {

constexpr char CTRL_Z = 0x1A;

// /A: a source ends at its first Ctrl-Z, a destination gets one at its end.
// /B: the bytes as they are. Unset, a joined copy is /A and any other /B.
enum Mode { MODE_UNSET, MODE_ASCII, MODE_BINARY };

struct Item {
    std::string name;
    Mode mode;
};

// The arguments: groups of names joined by '+'; the switches given to each.
struct Arguments {
    std::vector<std::vector<Item>> groups;
    bool bad_switch = false;
};

Arguments parse_arguments(std::string_view args) {
    Arguments parsed;
    Mode mode = MODE_UNSET;
    bool joined = false;
    for (const std::string& word : split_words(args)) {
        std::size_t start = 0;
        while (start <= word.size()) {
            std::size_t plus = word.find('+', start);
            std::string token = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (!token.empty()) {
                if (is_switch(token, 'A') || is_switch(token, 'B')) {
                    // A switch holds for the name before it and those after.
                    mode = is_switch(token, 'A') ? MODE_ASCII : MODE_BINARY;
                    if (!parsed.groups.empty()) parsed.groups.back().back().mode = mode;
                } else if (is_switch(token, 'V')) {
                    // Verifying is what every write here does anyway.
                } else if (token.size() == 2 && token[0] == '/') {
                    parsed.bad_switch = true;
                } else if (joined && !parsed.groups.empty()) {
                    parsed.groups.back().push_back({token, mode});
                    joined = false;
                } else {
                    parsed.groups.push_back({{token, mode}});
                }
            }
            if (plus == std::string::npos) break;
            joined = true;
            start = plus + 1;
        }
    }
    return parsed;
}

// One file to read: a device, or a file found.
struct Source {
    std::string shown;  // as DOS names it when it lists what it copies
    std::string path;
    DosDevice device = DEVICE_NONE;
    Mode mode = MODE_UNSET;
};

std::string directory_part(const std::string& name) { return std::string(dos_directory_part(name)); }

std::string name_part(const std::string& name) { return std::string(dos_name_part(name)); }

// The sources an item names; a directory stands for all its files.
std::vector<Source> sources_of(const Item& item) {
    std::vector<Source> sources;
    if (DosDevice device = dos_device(item.name); device != DEVICE_NONE) {
        sources.push_back({item.name, {}, device, item.mode});
        return sources;
    }
    std::string pattern = item.name;
    DosFileInfo info;
    if (!dos_has_wildcards(pattern) && dos_find_first(pattern, info) && (info.attribute & DOS_ATTR_DIRECTORY))
        pattern += "\\*.*";
    std::string directory = directory_part(pattern);
    for (const DosFound& found : dos_find_all(pattern, false))
        sources.push_back({directory + found.name, found.path, DEVICE_NONE, item.mode});
    return sources;
}

// Reads a source into write. 0, or the errno of an open or read that failed,
// or -1 when write refused.
int read_into(const Source& source, Mode mode, const std::function<bool(std::string_view)>& write) {
    int handle = source.device != DEVICE_NONE ? dos_open_device(source.device, false) : dos_open_read(source.path);
    if (handle < 0) return errno != 0 ? errno : ENOENT;
    // A console is read as text whatever the switch: Ctrl-Z ends what is typed.
    bool ascii = mode == MODE_ASCII || source.device == DEVICE_CON;
    char buffer[65536];
    long got;
    int result = 0;
    while (result == 0 && (got = dos_read(handle, buffer, source.device == DEVICE_CON ? 1 : sizeof buffer)) > 0) {
        std::string_view bytes(buffer, static_cast<std::size_t>(got));
        std::size_t end = ascii ? bytes.find(CTRL_Z) : std::string_view::npos;
        if (!write(bytes.substr(0, end))) result = -1;
        if (end != std::string_view::npos) break;
    }
    if (result == 0 && got < 0) result = errno;
    dos_close(handle);
    return result;
}

// DOS's message for a source that could not be read: a lack of handles as
// itself.
const char* read_failure(int error_number) {
    return error_number == EMFILE || error_number == ENFILE ? "Too many open files" : "File not found";
}

// The message for a failure, and false.
bool refused(std::string_view message) {
    fail(message);
    return false;
}

// Same file by device and inode: a hard link or a symbolic link is the file.
bool same_file(const Source& source, const std::string& destination) {
    return source.device == DEVICE_NONE && dos_same_file_named(source.path, destination);
}

// Writes the sources, in order, to the destination: a device or a file that
// replaces the old one only when complete (so a joined copy can name its
// destination among its sources); a destination that is the first source is
// added to. false after a message.
bool copy_to(const std::vector<Source>& sources, Mode source_default, const std::string& destination,
             Mode destination_mode) {
    auto mode_of = [&](const Source& s) { return s.mode == MODE_UNSET ? source_default : s.mode; };
    if (DosDevice device = dos_device(destination); device != DEVICE_NONE) {
        flush_standard_output();
        int handle = dos_open_device(device, true);
        if (handle < 0) return refused("File creation error");
        bool ok = true;
        for (const Source& source : sources)
            ok = read_into(source, mode_of(source), [&](std::string_view bytes) {
                     return dos_write(handle, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
                 }) == 0 && ok;
        if (destination_mode == MODE_ASCII) ok = dos_write(handle, &CTRL_Z, 1) == 1 && ok;
        dos_close(handle);
        return ok;
    }
    bool created = !dos_lookup_to_change(destination);
    OutputFile out(destination, same_file(sources[0], destination));
    if (!out.is_open()) return refused(write_failure(out.error_number()));
    for (const Source& source : sources) {
        int error = read_into(source, mode_of(source), [&](std::string_view bytes) { return out.write(bytes); });
        if (error != 0 && out.error_number() == 0) return refused(read_failure(error));
    }
    if (destination_mode == MODE_ASCII) out.put(CTRL_Z);
    if (!out.commit()) return refused(write_failure(out.error_number()));
    // A file copied alone keeps its time, as on DOS.
    if (sources.size() == 1 && sources[0].device == DEVICE_NONE) dos_copy_stamp(sources[0].path, destination, created);
    return true;
}

}  // namespace

int command_copy(Session& s, std::string_view args) {
    Arguments parsed = parse_arguments(args);
    if (parsed.bad_switch) return fail("Invalid parameter");
    if (parsed.groups.empty()) return fail("Required parameter missing");
    if (parsed.groups.size() > 2 || (parsed.groups.size() == 2 && parsed.groups[1].size() > 1))
        return fail("Invalid number of parameters");

    const std::vector<Item>& items = parsed.groups[0];
    std::optional<Item> target;
    if (parsed.groups.size() == 2) target = parsed.groups[1][0];
    bool wildcards = false;
    std::vector<Source> sources;
    for (const Item& item : items) {
        wildcards = wildcards || dos_has_wildcards(item.name);
        std::vector<Source> found = sources_of(item);
        sources.insert(sources.end(), found.begin(), found.end());
    }
    // The count ends every copy; a copy of nothing is a failure.
    auto report = [](int copied, int status, std::string_view message = {}) {
        if (!message.empty()) fail(message);
        std::printf("%9d File(s) copied\n", copied);
        return copied == 0 ? FAILED : status;
    };
    if (sources.empty()) return report(0, FAILED, "File not found");

    // Where the copies go: a device, a directory (or drive), a pattern that
    // makes each name, or one file.
    std::string destination = target ? target->name : std::string();
    Mode destination_mode = target ? target->mode : MODE_UNSET;
    bool into_directory = false;
    if (!target) {
        into_directory = items.size() == 1;
        if (!into_directory) destination = items[0].name;  // "copy a+b" adds b to a
    } else if (dos_device(destination) == DEVICE_NONE) {
        std::optional<std::string> drive = drive_argument(s, destination);
        if (!drive) return report(0, FAILED, "Invalid drive specification");
        destination = *drive;
        DosFileInfo info;
        into_directory = dos_ends_in_separator(destination) ||
                         (!dos_has_wildcards(destination) && dos_find_first(destination, info) &&
                          (info.attribute & DOS_ATTR_DIRECTORY));
    }
    bool pattern = !into_directory && dos_has_wildcards(destination);
    bool joined = items.size() > 1 || (wildcards && !into_directory && !pattern);
    // The file a source goes to.
    auto destination_of = [&](const Source& source) {
        std::string name = name_part(source.shown);
        if (into_directory) {
            if (destination.empty()) return name;
            return destination + (dos_ends_in_separator(destination) ? "" : "/") + name;
        }
        if (pattern) return directory_part(destination) + dos_apply_template(name_part(destination), name);
        return destination;
    };

    if (joined) {
        std::string to = destination_of(sources[0]);
        if (sources.size() == 1 && same_file(sources[0], to))
            return report(0, FAILED, "File cannot be copied onto itself");
        // The destination as a later source was emptied before DOS came to
        // it; a first source that is the destination is added to.
        std::vector<Source> read;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            std::printf("%s\n", sources[i].shown.c_str());
            if (i > 0 && same_file(sources[i], to))
                fail("Content of destination lost before copy");
            else
                read.push_back(sources[i]);
        }
        Mode mode = destination_mode == MODE_UNSET ? MODE_ASCII : destination_mode;
        return report(copy_to(read, MODE_ASCII, to, mode) ? 1 : 0, DONE);
    }

    int copied = 0;
    for (const Source& source : sources) {
        std::string to = destination_of(source);
        if (wildcards) std::printf("%s\n", source.shown.c_str());
        if (same_file(source, to)) return report(copied, FAILED, "File cannot be copied onto itself");
        if (!copy_to({source}, MODE_BINARY, to, destination_mode == MODE_UNSET ? MODE_BINARY : destination_mode))
            return report(copied, FAILED);
        ++copied;
    }
    return report(copied, DONE);
}
