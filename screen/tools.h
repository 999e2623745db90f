// What the screen tools share: their file names, reading screen dumps,
// messages, and the run of a converter (scrpack, scrarray).
#pragma once

#include "screen/screen_formats.h"

class OutputFile;

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The argument up to its first '.' (wherever it stands): the user's extension
// is dropped, letter case kept.
std::string dump_base_name(std::string_view argument);

struct ScreenDump {
    std::array<std::uint8_t, DUMP_HEADER_SIZE> header{};
    std::array<std::uint8_t, IMAGE_SIZE> image{};  // bytes the file lacks stay 0
    std::size_t file_bytes = 0;                    // bytes read, at most DUMP_SIZE
    std::string error;                             // why the file could not be read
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
// reported and end with status 1.
int converter_main(int argc, char** argv, std::string_view program, void (*show_usage)(),
                   const std::function<int(const std::string& base)>& convert);
