#include "platform/read_file.h"

#include <cerrno>
#include <cstring>

#include "platform/dos.h"

int dos_read_through(int handle, DosReadEnd end, std::span<char> buffer,
                     const std::function<bool(std::string_view)>& take) {
    for (;;) {
        long got = dos_read(handle, buffer.data(), buffer.size());
        if (got < 0) return errno != 0 ? errno : EIO;
        if (got == 0) return 0;
        auto size = static_cast<std::size_t>(got);
        const void* ctrl_z = end == DOS_TO_CTRL_Z ? std::memchr(buffer.data(), DOS_CTRL_Z, size) : nullptr;
        if (ctrl_z) size = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - buffer.data());
        if (size > 0 && !take(std::string_view(buffer.data(), size))) return -1;
        if (ctrl_z) return 0;
    }
}

std::optional<std::string> dos_read_file(std::string_view dos_path) {
    // Close-on-exec from the start, as every handle a program keeps for
    // itself is (the makefile's among them).
    int handle = dos_open_read_kept(dos_path);
    if (handle < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    int result = dos_read_through(handle, DOS_TO_THE_END, buffer, [&](std::string_view stretch) {
        bytes += stretch;
        return true;
    });
    dos_close(handle);
    if (result != 0) {
        errno = result;
        return std::nullopt;
    }
    return bytes;
}
