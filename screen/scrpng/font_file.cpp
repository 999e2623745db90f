#include "screen/scrpng/font_file.h"

#include "platform/dos.h"
#include "screen/tools.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr unsigned READ_SIZE = 64 << 10;

// The gzip file's reason for its last failure, without the "<fd:N>: " that
// zlib puts in front for a file opened by its handle.
std::string gzip_reason(gzFile file) {
    int number = Z_OK;
    std::string_view message = gzerror(file, &number);
    if (number == Z_ERRNO) return std::strerror(errno);
    if (number == Z_MEM_ERROR) throw std::bad_alloc();
    if (message.starts_with("<fd:")) {
        std::size_t end = message.find(": ");
        if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return std::string(message);
}

}  // namespace

FontRead read_font_file(std::string_view dos_name) {
    const std::string name(dos_name);
    int handle = dos_open_read(dos_name);
    if (handle < 0) return {{}, read_error_message(ReadError{true, errno}, name)};
    gzFile file = gzdopen(handle, "rb");
    if (!file) {
        dos_close(handle);
        throw std::bad_alloc();  // zlib's only reason to refuse an open handle
    }
    std::vector<std::uint8_t> bytes;
    std::string problem;
    try {
        for (;;) {
            std::size_t have = bytes.size();
            if (have > MAX_FONT_FILE_SIZE) {
                problem =
                    name + ": larger than " + std::to_string(MAX_FONT_FILE_SIZE >> 20) + " MiB, not a console font";
                break;
            }
            bytes.resize(have + READ_SIZE);
            int got = gzread(file, bytes.data() + have, READ_SIZE);
            bytes.resize(have + static_cast<std::size_t>(got > 0 ? got : 0));
            if (got < 0) {
                problem = "cannot read " + name + ": " + gzip_reason(file);
                break;
            }
            if (got == 0) {
                // A compressed file cut short reads as its end with an error.
                int number = Z_OK;
                gzerror(file, &number);
                if (number != Z_OK) problem = "cannot read " + name + ": " + gzip_reason(file);
                break;
            }
        }
    } catch (...) {
        gzclose(file);
        throw;
    }
    gzclose(file);  // closes the handle too
    if (!problem.empty()) return {{}, problem};
    FontRead font = parse_psf_font(bytes);
    if (!font.problem.empty()) font.problem = name + ": " + font.problem;
    return font;
}
