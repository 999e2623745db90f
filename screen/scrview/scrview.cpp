// scrview: shows a screen dump or a packed text image on the text screen
// (any other file as text), waits for a key and ends with its code.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/pc.h"
#include "platform/type.h"
#include "platform/startup.h"
#include "screen/screen_formats.h"

namespace {

constexpr std::uint16_t CURSOR_HIDDEN = 0x2000;
constexpr std::uint16_t CURSOR_LINES_6_7 = 0x0607;

// Puts the file's image into the screen memory at screen_segment; false when
// the file cannot be opened or is neither a screen dump nor a packed image.
bool show_image(const std::string& name, std::uint16_t screen_segment, std::vector<std::uint8_t>& buffer) {
    int handle = dos_open_read(name);
    if (handle < 0) return false;
    auto screen = pc_screen_memory(screen_segment);
    long got = dos_read(handle, buffer.data(), DUMP_HEADER_SIZE);
    // Only header bytes really read take part in the tests.
    if (got >= 2 && dump_header_ok(std::span<const std::uint8_t, DUMP_HEADER_SIZE>(buffer.data(), DUMP_HEADER_SIZE))) {
        long n = dos_read(handle, buffer.data(), IMAGE_SIZE);
        dos_close(handle);
        if (n > 0) std::memcpy(screen.data(), buffer.data(), static_cast<std::size_t>(n));
    } else if (got >= 4 && ptx_signature_ok(std::span<const std::uint8_t, 4>(buffer.data(), 4))) {
        dos_read(handle, buffer.data(), PTX_HEADER_SIZE - DUMP_HEADER_SIZE);
        long n = dos_read(handle, buffer.data(), IMAGE_SIZE);
        dos_close(handle);
        decode_image(std::span<const std::uint8_t>(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0), screen);
    } else {
        dos_close(handle);
        return false;
    }
    pc_show_screen(screen_segment);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    report_failures_as("scrview", 1);
    std::vector<std::string> args = startup_arguments(argc, argv);

    std::uint16_t screen_segment = MONO_SEGMENT;
    if ((pc_equipment_list() & EQUIPMENT_VIDEO_MASK) != EQUIPMENT_MONO_80X25) screen_segment = COLOUR_SEGMENT;
    if (args.size() != 2) return 0;
    const std::string& name = args[1];

    std::vector<std::uint8_t> buffer(IMAGE_SIZE, 0);

    pc_cls();
    pc_set_cursor_shape(CURSOR_HIDDEN);
    if (!show_image(name, screen_segment, buffer)) dos_type(name);
    std::vector<std::uint8_t>().swap(buffer);

    std::uint8_t key = pc_read_key();
    pc_set_cursor_shape(CURSOR_LINES_6_7);
    return key;
}
