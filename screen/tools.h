// What the screen tools share: their file names, reading screen dumps,
// messages, and the run of a converter (scrpack, scrarray).
#pragma once

#include "platform/failures.h"
#include "screen/screen_formats.h"

class OutputFile;

#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The argument up to its first '.' (wherever it stands): the user's extension
// is dropped, letter case kept.
std::string dump_base_name(std::string_view argument);

// Why a file could not be read: the step that failed and the system's errno.
struct ReadError {
    bool opening = true;  // the file could not be opened; false: a read failed
    int number = 0;
};

// "cannot open NAME: reason" or "cannot read NAME: reason".
std::string read_error_message(const ReadError& error, std::string_view name);

// The first bytes of a screen tool's input, as read.
struct ScreenFile {
    std::vector<std::uint8_t> bytes;  // at most the limit asked for
    std::optional<ReadError> error;   // set when the file could not be opened or read
};

// Reads the file that the DOS name finds from its start until limit bytes
// or its end, whichever comes first; what follows is not read. The one way
// the screen tools read their input.
ScreenFile read_screen_file(std::string_view dos_name, std::size_t limit);

// The same from standard input.
ScreenFile read_standard_input(std::size_t limit);

// A file taken as a screen dump, whatever its header holds.
struct ScreenDump {
    std::array<std::uint8_t, DUMP_HEADER_SIZE> header{};
    std::array<std::uint8_t, IMAGE_SIZE> image{};  // bytes the file lacks stay 0
    std::size_t file_bytes = 0;                    // bytes read, at most DUMP_SIZE
    ReadError error;                               // why the file could not be read
};

// Reads the first 7 + 4000 bytes of the file that the DOS name finds; what
// follows is ignored. False (with dump.error) when it cannot be opened or read.
bool read_screen_dump(std::string_view dos_name, ScreenDump& dump);

// "program: message" on standard error, after what standard output holds.
void report(std::string_view program, const std::string& message);

// Renames a finished output file into place; false, with a message naming
// the file, when it could not be written.
bool commit_output(std::string_view program, OutputFile& out, const std::string& output_name);

// Results of a converter's convert_dump besides 0 (written).
constexpr int CANNOT_OPEN = -1;
constexpr int NOT_A_DUMP = -2;
constexpr int REPORTED = -3;  // a message on standard error said why

// The first steps of a conversion: read the dump, test its header, print the
// title and file lines, refuse a dump too short to hold an image. 0 when
// dump.image is ready to be written.
int read_dump_to_convert(std::string_view program, const char* title, const std::string& input_name,
                         const std::string& output_name, ScreenDump& dump);

// The run of scrpack and scrarray: exactly one argument, else the usage
// screen; convert(base) gives 0 or a result above. Exit status 0 only when
// the output was written; the usage screen follows CANNOT_OPEN and
// NOT_A_DUMP. Running out of memory and a failed standard output are
// reported and end with status 1. usage is the text that --help prints.
int converter_main(int argc, char** argv, std::string_view program, std::string_view usage, void (*show_usage)(),
                   const std::function<int(const std::string& base)>& convert);

// Runs body as the whole of a screen tool's main: failures are reported as
// report_failures_as does, and memory exhaustion names file_name once it is
// set ("PROGRAM: FILE: not enough memory", status 1). A template, so that
// nothing is allocated before the reports are set up.
template <typename Body>
int report_memory_failure(std::string_view program, const std::string& file_name, Body&& body) {
    report_failures_as(program, 1);
    report_memory_exhaustion_for(&file_name);
    try {
        int status = body();
        report_memory_exhaustion_for(nullptr);  // file_name ends with this call
        return status;
    } catch (const std::bad_alloc&) {
        // Thrown by a library that ran out (the heap itself reports at once).
        report_memory_exhaustion();
    }
}
