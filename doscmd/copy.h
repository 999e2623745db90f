// COPY in two steps: a plan, made from the arguments and what the disk
// holds, that says which files are read into which, and its run, which
// copies and prints. The plan asks the disk through CopyDisk only, so that
// it can be tested over a table of names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

// /A: a source ends at its first Ctrl-Z, a destination gets one at its end.
// /B: the bytes as they are. Unset, a joined copy is /A and any other /B.
enum CopyMode { COPY_UNSET, COPY_ASCII, COPY_BINARY };

// A name as given, with the switch that holds for it.
struct CopyName {
    std::string name;
    CopyMode mode = COPY_UNSET;
};

// The arguments: groups of names joined by '+'; the switches given to each.
struct CopyArguments {
    std::vector<std::vector<CopyName>> groups;
    bool bad_switch = false;  // a switch other than /A, /B and /V
};

// Splits COPY's arguments: words, '+' within or between them, and switches
// (/A and /B hold for the name before them and those after; /V is taken).
CopyArguments parse_copy_arguments(std::string_view args);

// What a plan asks of the disk.
struct CopyDisk {
    // The files a name or pattern finds (dos_find_all without directories).
    std::function<std::vector<DosFound>(std::string_view)> find;
    // True when a name without wildcards is an existing directory.
    std::function<bool(std::string_view)> is_directory;
    // A bare drive ("D:") as a directory; any other name as it is; nullopt
    // for a drive that does not exist (drive_argument).
    std::function<std::optional<std::string>(std::string_view)> drive;
};

// One file to read: a device, or a file found.
struct CopySource {
    std::string shown;  // as COPY lists it
    std::string path;   // the POSIX path of a file; empty for a device
    DosDevice device = DEVICE_NONE;
    CopyMode mode = COPY_BINARY;  // COPY_ASCII or COPY_BINARY
};

// One file written: its sources read in order into it.
struct CopyStep {
    std::vector<CopySource> sources;
    std::string destination;                  // a DOS name, or a device
    CopyMode destination_mode = COPY_BINARY;  // COPY_ASCII: a Ctrl-Z at its end
};

struct CopyPlan {
    // A message that ends the command before anything is read; counted: the
    // count of files copied (none) follows it.
    const char* refusal = nullptr;
    bool counted = false;
    bool joined = false;  // one step whose sources are joined, each listed
    bool listed = false;  // every source is listed before it is copied
    std::vector<CopyStep> steps;
};

// The plan of a COPY: where each source found goes, or why nothing can.
CopyPlan plan_copy(const CopyArguments& arguments, const CopyDisk& disk);
