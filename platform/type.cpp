#include "platform/type.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"

void dos_type(std::string_view dos_path) {
    int fd = dos_open_read(dos_path);
    if (fd < 0) {
        std::printf("File not found - %.*s\n", static_cast<int>(dos_path.size()), dos_path.data());
        std::fflush(stdout);
        return;
    }
    char buffer[4096];
    long got;
    while ((got = dos_read(fd, buffer, sizeof buffer)) > 0) {
        auto size = static_cast<std::size_t>(got);
        auto* end = static_cast<char*>(std::memchr(buffer, 0x1A, size));
        std::fwrite(buffer, 1, end ? static_cast<std::size_t>(end - buffer) : size, stdout);
        if (end) break;
    }
    std::fflush(stdout);
    dos_close(fd);
}
