#include "platform/type.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/read_file.h"

namespace {

// The console acts on these; every other byte below 0x20 is a glyph.
bool console_control(unsigned char c) { return c == 0x07 || c == 0x08 || c == '\t' || c == '\n' || c == '\r'; }

// Bytes as the DOS console draws them: a terminal sees glyphs, never a control
// sequence that a file could use to retitle, reprogram or answer back.
void put_bytes(std::string_view bytes, bool terminal) {
    if (!terminal) {
        write_standard_output(bytes);
        return;
    }
    std::string shown;
    shown.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if (console_control(c))
            shown += static_cast<char>(c);
        else
            shown += cp437_glyph(c);
    }
    write_standard_output(shown);
}

}  // namespace

bool dos_type(std::string_view dos_path) {
    bool terminal = isatty(1) == 1;
    int fd = dos_open_redirection(dos_path, DOS_OPEN_READ);
    if (fd < 0) {
        std::fputs("File not found - ", stdout);
        put_bytes(dos_path, terminal);
        std::fputs("\n", stdout);
        flush_standard_output();
        return false;
    }
    dos_type_handle(fd);
    dos_close(fd);
    return true;
}

void dos_type_handle(int handle) {
    bool terminal = isatty(1) == 1;
    char buffer[4096];
    dos_read_through(handle, DOS_TO_CTRL_Z, buffer, [terminal](std::string_view bytes) {
        put_bytes(bytes, terminal);
        return true;
    });
    flush_standard_output();
}
