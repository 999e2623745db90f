// Reading screen dumps and naming the tools' files.
#pragma once

#include "screen/screen_formats.h"

#include <array>
#include <cstdint>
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
