// COPY: files one by one or joined with '+', wildcards in the sources and
// the destination, a directory or drive as the destination, /A and /B.
#include "doscmd/copy.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/line.h"
#include "platform/dos.h"
#include "platform/dos_messages.h"
#include "platform/failures.h"
#include "platform/output_file.h"
#include "platform/read_file.h"

namespace {

std::string directory_part(const std::string& name) { return std::string(dos_directory_part(name)); }

std::string name_part(const std::string& name) { return std::string(dos_name_part(name)); }

// The sources a name stands for; a directory stands for all its files.
std::vector<CopySource> sources_of(const CopyName& item, const CopyDisk& disk) {
    std::vector<CopySource> sources;
    if (DosDevice device = dos_device(item.name); device != DEVICE_NONE) {
        sources.push_back({item.name, {}, device, item.mode});
        return sources;
    }
    std::string pattern = item.name;
    if (!dos_has_wildcards(pattern) && disk.is_directory(pattern)) pattern += "\\*.*";
    std::string directory = directory_part(pattern);
    for (const DosFound& found : disk.find(pattern))
        sources.push_back({directory + found.name, found.path, DEVICE_NONE, item.mode});
    return sources;
}

CopyPlan refusal(const char* message, bool counted) {
    CopyPlan plan;
    plan.refusal = message;
    plan.counted = counted;
    return plan;
}

// Reads a source into write. 0, or the errno of an open or read that failed,
// or -1 when write refused.
int read_into(const CopySource& source, const std::function<bool(std::string_view)>& write) {
    int handle = source.device != DEVICE_NONE ? dos_open_device(source.device, false) : dos_open_read(source.path);
    if (handle < 0) return errno != 0 ? errno : ENOENT;
    // A console is read as text whatever the switch: Ctrl-Z ends what is
    // typed, and what follows it stays unread.
    bool console = source.device == DEVICE_CON;
    char buffer[65536];
    int result = dos_read_through(handle, source.mode == COPY_ASCII || console ? DOS_TO_CTRL_Z : DOS_TO_THE_END,
                                  std::span<char>(buffer, console ? 1 : sizeof buffer), write);
    dos_close(handle);
    return result;
}

// The message for a failure, and false.
bool refused(std::string_view message) {
    fail(message);
    return false;
}

// Same file by device and inode: a hard link or a symbolic link is the file.
bool same_file(const CopySource& source, const std::string& destination) {
    return source.device == DEVICE_NONE && dos_same_file_named(source.path, destination);
}

// Writes the step's sources, in order, to its destination: a device or a
// file that replaces the old one only when complete (so a joined copy can
// name its destination among its sources); a destination that is the first
// source is added to. false after a message.
bool copy_to(const CopyStep& step) {
    const std::vector<CopySource>& sources = step.sources;
    const std::string& destination = step.destination;
    if (DosDevice device = dos_device(destination); device != DEVICE_NONE) {
        flush_standard_output();
        int handle = dos_open_device(device, true);
        if (handle < 0) return refused("File creation error");
        bool ok = true;
        for (const CopySource& source : sources)
            ok = read_into(source,
                           [&](std::string_view bytes) {
                               return dos_write(handle, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
                           }) == 0 &&
                 ok;
        if (step.destination_mode == COPY_ASCII) ok = dos_write(handle, &DOS_CTRL_Z, 1) == 1 && ok;
        dos_close(handle);
        return ok;
    }
    bool created = !dos_lookup_to_change(destination);
    OutputFile out(destination, same_file(sources[0], destination));
    if (!out.is_open()) return refused(dos_failure_message(DOS_WRITING, out.error_number()));
    for (const CopySource& source : sources) {
        int error = read_into(source, [&](std::string_view bytes) { return out.write(bytes); });
        if (error != 0 && out.error_number() == 0) return refused(dos_failure_message(DOS_READING, error));
    }
    if (step.destination_mode == COPY_ASCII) out.put(DOS_CTRL_Z);
    if (!out.commit()) return refused(dos_failure_message(DOS_WRITING, out.error_number()));
    // A file copied alone keeps its time, as on DOS.
    if (sources.size() == 1 && sources[0].device == DEVICE_NONE) dos_copy_stamp(sources[0].path, destination, created);
    return true;
}

// The count ends every copy; a copy of nothing is a failure.
int report(int copied, int status, std::string_view message = {}) {
    if (!message.empty()) fail(message);
    char count[32];
    std::snprintf(count, sizeof count, "%9d File(s) copied\n", copied);
    print(count);
    return copied == 0 ? FAILED : status;
}

// The sources of a joined copy go into one file. The destination as a
// later source was emptied before DOS came to it; a first source that is
// the destination is added to.
int run_joined(const CopyStep& step) {
    if (step.sources.size() == 1 && same_file(step.sources[0], step.destination))
        return report(0, FAILED, "File cannot be copied onto itself");
    CopyStep read = step;
    read.sources.clear();
    for (std::size_t i = 0; i < step.sources.size(); ++i) {
        print(step.sources[i].shown + "\n");
        if (i > 0 && same_file(step.sources[i], step.destination))
            fail("Content of destination lost before copy");
        else
            read.sources.push_back(step.sources[i]);
    }
    return report(copy_to(read) ? 1 : 0, DONE);
}

int run_copy(const CopyPlan& plan) {
    if (plan.refusal) return plan.counted ? report(0, FAILED, plan.refusal) : fail(plan.refusal);
    if (plan.joined) return run_joined(plan.steps[0]);
    int copied = 0;
    for (const CopyStep& step : plan.steps) {
        const CopySource& source = step.sources[0];
        if (plan.listed) print(source.shown + "\n");
        if (same_file(source, step.destination)) return report(copied, FAILED, "File cannot be copied onto itself");
        if (!copy_to(step)) return report(copied, FAILED);
        ++copied;
    }
    return report(copied, DONE);
}

}  // namespace

CopyArguments parse_copy_arguments(std::string_view args) {
    CopyArguments parsed;
    CopyMode mode = COPY_UNSET;
    bool joined = false;
    for (const std::string& word : split_words(args)) {
        std::size_t start = 0;
        while (start <= word.size()) {
            std::size_t plus = word.find('+', start);
            std::string token = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (!token.empty()) {
                if (is_switch(token, 'A') || is_switch(token, 'B')) {
                    // A switch holds for the name before it and those after.
                    mode = is_switch(token, 'A') ? COPY_ASCII : COPY_BINARY;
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

CopyPlan plan_copy(const CopyArguments& parsed, const CopyDisk& disk) {
    if (parsed.bad_switch) return refusal("Invalid parameter", false);
    if (parsed.groups.empty()) return refusal("Required parameter missing", false);
    if (parsed.groups.size() > 2 || (parsed.groups.size() == 2 && parsed.groups[1].size() > 1))
        return refusal("Invalid number of parameters", false);

    const std::vector<CopyName>& items = parsed.groups[0];
    std::optional<CopyName> target;
    if (parsed.groups.size() == 2) target = parsed.groups[1][0];

    // Where the copies go: a device, a directory (or drive), a pattern that
    // makes each name, or one file.
    std::string destination = target ? target->name : std::string();
    bool into_directory = false;
    if (!target) {
        into_directory = items.size() == 1;
        if (!into_directory) destination = items[0].name;  // "copy a+b" adds b to a
    }
    bool wildcards = false;
    std::vector<CopySource> sources;
    for (const CopyName& item : items) {
        wildcards = wildcards || dos_has_wildcards(item.name);
        std::vector<CopySource> found = sources_of(item, disk);
        sources.insert(sources.end(), found.begin(), found.end());
    }
    if (sources.empty()) return refusal("File not found", true);

    if (target && dos_device(destination) == DEVICE_NONE) {
        std::optional<std::string> drive = disk.drive(destination);
        if (!drive) return refusal("Invalid drive specification", true);
        destination = *drive;
        into_directory =
            dos_ends_in_separator(destination) || (!dos_has_wildcards(destination) && disk.is_directory(destination));
    }
    bool pattern = !into_directory && dos_has_wildcards(destination);

    CopyPlan plan;
    plan.joined = items.size() > 1 || (wildcards && !into_directory && !pattern);
    plan.listed = plan.joined || wildcards;
    // The file a source goes to.
    auto destination_of = [&](const CopySource& source) {
        std::string name = name_part(source.shown);
        if (into_directory) {
            if (destination.empty()) return name;
            return destination + (dos_ends_in_separator(destination) ? "" : "/") + name;
        }
        if (pattern) return directory_part(destination) + dos_apply_template(name_part(destination), name);
        return destination;
    };
    // Unset switches: a joined copy reads and writes text, any other bytes.
    CopyMode unset = plan.joined ? COPY_ASCII : COPY_BINARY;
    for (CopySource& source : sources)
        if (source.mode == COPY_UNSET) source.mode = unset;
    CopyMode destination_mode = target && target->mode != COPY_UNSET ? target->mode : unset;

    if (plan.joined) {
        std::string to = destination_of(sources[0]);
        plan.steps.push_back({std::move(sources), to, destination_mode});
        return plan;
    }
    for (CopySource& source : sources) {
        std::string to = destination_of(source);
        plan.steps.push_back({{std::move(source)}, to, destination_mode});
    }
    return plan;
}

int command_copy(Session& s, std::string_view args) {
    CopyDisk disk;
    disk.find = [](std::string_view pattern) { return dos_find_all(pattern, false); };
    disk.is_directory = [](std::string_view name) {
        DosFileInfo info;
        return dos_find_first(name, info) && (info.attribute & DOS_ATTR_DIRECTORY);
    };
    disk.drive = [&s](std::string_view name) { return drive_argument(s, name); };
    return run_copy(plan_copy(parse_copy_arguments(args), disk));
}
