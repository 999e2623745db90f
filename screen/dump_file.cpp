/*
 * Finds a dump by its DOS name, reads at most DUMP_SIZE bytes into a zeroed buffer and splits them
 * into header and image. A short or empty file still returns true, so callers must check
 * file_bytes before they rely on either part.
 */
#include "screen/dump_file.h"

#include "platform/dos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// "a.b.BSV" gives "a", and "./TITLE" gives an empty name.
std::string dump_base_name(std::string_view argument) {
    return std::string(argument.substr(0, argument.find('.')));
}

bool read_screen_dump(std::string_view dos_name, ScreenDump& dump) {
    std::optional<std::string> path = dos_lookup(dos_name);
    if (!path) {
        dump.error = std::strerror(ENOENT);
        return false;
    }
    std::FILE* file = std::fopen(path->c_str(), "rb");
    if (!file) {
        dump.error = std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, DUMP_SIZE> bytes{};
    dump.file_bytes = std::fread(bytes.data(), 1, bytes.size(), file);
    bool failed = std::ferror(file) != 0;
    // Saved at once, because fclose may change errno before the message is made.
    int read_error = errno;
    std::fclose(file);
    if (failed && dump.file_bytes == 0) {
        dump.error = std::strerror(read_error);
        return false;
    }
    std::copy(bytes.begin(), bytes.begin() + DUMP_HEADER_SIZE, dump.header.begin());
    std::copy(bytes.begin() + DUMP_HEADER_SIZE, bytes.end(), dump.image.begin());
    return true;
}
