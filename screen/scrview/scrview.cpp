// scrview: shows a screen dump or a packed text image on the text screen
// (any other file as text), waits for a key and ends with its code.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "platform/help.h"
#include "platform/pc.h"
#include "platform/startup.h"
#include "platform/type.h"
#include "screen/screen_formats.h"
#include "screen/tools.h"

namespace {

constexpr std::uint16_t CURSOR_HIDDEN = 0x2000;
constexpr std::uint16_t CURSOR_LINES_6_7 = 0x0607;

const char USAGE[] =
    "usage: scrview FILE\n"
    "Shows a screen dump (.BSV), a packed text image (.PTX) or any other file as\n"
    "text, waits for a key and exits with its character code. See scrview(1).\n";

// The viewer reads at most this much of a file: a screen dump, or a packed
// image's header and the first 4000 bytes of its code.
constexpr std::size_t VIEWER_READ_SIZE = PTX_HEADER_SIZE + IMAGE_SIZE;

// Puts the file's image into the screen memory at screen_segment; false when
// the file cannot be opened or is neither a screen dump nor a packed image.
bool show_image(const std::string& name, std::uint16_t screen_segment) {
    ScreenFile file = read_screen_file(name, VIEWER_READ_SIZE);
    if (screen_file_kind(file.bytes) == ScreenFileKind::OTHER) return false;
    place_screen_image(file.bytes, pc_screen_memory(screen_segment));
    pc_show_screen(screen_segment);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    report_failures_as("scrview", 1);
    std::vector<std::string> args = startup_arguments(argc, argv);
    answer_help_request(args, "scrview", USAGE);

    std::uint16_t screen_segment = MONO_SEGMENT;
    if ((pc_equipment_list() & EQUIPMENT_VIDEO_MASK) != EQUIPMENT_MONO_80X25) screen_segment = COLOUR_SEGMENT;
    if (args.size() != 2) return 0;
    const std::string& name = args[1];

    pc_cls();
    pc_set_cursor_shape(CURSOR_HIDDEN);
    if (!show_image(name, screen_segment)) dos_type(name);

    std::uint8_t key = pc_read_key();
    pc_set_cursor_shape(CURSOR_LINES_6_7);
    return key;
}
