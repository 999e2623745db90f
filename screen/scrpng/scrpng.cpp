// scrpng: a screen dump (.BSV), packed text image (.PTX) or headerless
// 80 x 25 image (.BIN) as a PNG picture.
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/output_file.h"
#include "platform/startup.h"
#include "screen/screen_formats.h"
#include "screen/scrpng/font_file.h"
#include "screen/scrpng/options.h"
#include "screen/scrpng/picture.h"
#include "screen/scrpng/png_file.h"
#include "screen/tools.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char PROGRAM[] = "scrpng";
const char USAGE_LINE[] = "usage: scrpng [-i] [-9] [-d] [-t] [-s N] [-f FONT] NAME [OUT.PNG]\n";
const char USAGE[] =
    "usage: scrpng [-i] [-9] [-d] [-t] [-s N] [-f FONT] NAME [OUT.PNG]\n"
    "Draws a screen dump (.BSV), packed text image (.PTX) or 80 x 25 binary image\n"
    "(.BIN) as a PNG picture. OUT.PNG defaults to NAME with its extension replaced\n"
    "by .png; - as NAME reads standard input, - as OUT.PNG (or as NAME without\n"
    "OUT.PNG) writes the picture to standard output.\n"
    "  -i, --ice          the blink bit as bright background (iCE colours)\n"
    "  -9, --vga          9-pixel-wide cells, box-drawing characters joined up\n"
    "  -d, --aspect       the 4:3 shape of a PC monitor (640 x 480, 720 x 540)\n"
    "  -t, --transparent  colour 0 (black) transparent\n"
    "  -s, --scale N      each pixel as an N x N square, N from 1 to 8\n"
    "  -f, --font FONT    a PSF console font (8 pixels wide, 8 to 16 rows)\n"
    "      --help         show this text\n"
    "      --version      show the version\n"
    "See scrpng(1).\n";

// The name that stands for standard input or output.
const char STANDARD_STREAM[] = "-";
const char STANDARD_INPUT_NAME[] = "standard input";

// The longest code a writer makes: every byte of both planes a run pair of one.
constexpr std::size_t MAX_CODE_SIZE = 2 * IMAGE_SIZE;
// The most of the input that is read: a packed image with the longest code.
constexpr std::size_t INPUT_READ_SIZE = PTX_HEADER_SIZE + MAX_CODE_SIZE;
constexpr std::uint8_t END_OF_FILE = 0x1A;
constexpr std::string_view SAUCE_ID = "SAUCE";

// "program: message" and, for a wrong command line, the usage line.
int usage_error(const std::string& message) {
    if (!message.empty()) report(PROGRAM, message);
    std::fflush(stdout);
    std::fputs(USAGE_LINE, stderr);
    return 1;
}

// Where the extension of NAME's last component starts (at its last dot; a
// dot that begins the component starts none), or npos.
std::size_t extension_dot(const std::string& name) {
    std::size_t component = dos_name_start(name);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot <= component ? std::string::npos : dot;
}

// NAME with the extension of its last component replaced by .png; standard
// output for standard input.
std::string default_output_name(const std::string& name) {
    if (name == STANDARD_STREAM) return STANDARD_STREAM;  // a filter
    std::size_t dot = extension_dot(name);
    if (dot == std::string::npos) return name + ".png";
    return name.substr(0, dot) + ".png";
}

// The input as messages name it.
std::string shown_name(const std::string& name) { return name == STANDARD_STREAM ? STANDARD_INPUT_NAME : name; }

// A name ending in .BIN (any case): what text-art editors save headerless
// images as.
bool binary_image_name(const std::string& name) {
    std::size_t dot = extension_dot(name);
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string extension;
    for (char c : name.substr(dot + 1)) extension += ascii_lower(c);
    return extension == "bin";
}

// True when bytes, the start of a file, are one headerless 80 x 25 image:
// 4000 bytes, perhaps followed by an end-of-file byte or a SAUCE record,
// which editors append.
bool binary_image_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == IMAGE_SIZE) return true;
    if (bytes.size() < IMAGE_SIZE + 1) return false;
    std::span<const std::uint8_t> rest = bytes.subspan(IMAGE_SIZE);
    return rest[0] == END_OF_FILE ||
           (rest.size() >= SAUCE_ID.size() && std::equal(SAUCE_ID.begin(), SAUCE_ID.end(), rest.begin()));
}

// The screen image of the input, or the failure reported (status 1). A .BIN
// file is a headerless image whatever its first bytes (it has no signature,
// and a cell FD 00 is art like any other); any other input is what its first
// bytes say, else a headerless image when its size is one.
int read_image(const std::string& name, std::span<std::uint8_t, IMAGE_SIZE> image) {
    bool standard_input = name == STANDARD_STREAM;
    const std::string shown = shown_name(name);
    ScreenFile file = standard_input ? read_standard_input(INPUT_READ_SIZE) : read_screen_file(name, INPUT_READ_SIZE);
    if (file.error) {
        report(PROGRAM, read_error_message(*file.error, shown));
        return 1;
    }
    std::span<const std::uint8_t> bytes = file.bytes;
    bool binary_name = !standard_input && binary_image_name(name);
    ScreenFileKind kind = binary_name ? ScreenFileKind::OTHER : screen_file_kind(bytes);
    if (kind == ScreenFileKind::OTHER) {
        if (binary_image_size(bytes)) {
            std::copy_n(bytes.begin(), IMAGE_SIZE, image.begin());
            return 0;
        }
        if (!binary_name) {
            report(PROGRAM, shown + ": not a screen dump, packed text image or 80 x 25 binary image");
        } else if (bytes.size() < IMAGE_SIZE) {
            report(PROGRAM, shown + ": shorter than an 80 x 25 binary image (4000 bytes)");
        } else {
            report(PROGRAM, shown + ": longer than an 80 x 25 binary image (4000 bytes)");
        }
        return 1;
    }
    std::size_t placed = place_screen_image(bytes, image);
    if (kind == ScreenFileKind::SCREEN_DUMP && placed < IMAGE_SIZE) {
        report(PROGRAM, shown + ": shorter than a screen dump (4007 bytes)");
        return 1;
    }
    if (kind == ScreenFileKind::PACKED_IMAGE && placed < IMAGE_SIZE) {
        report(PROGRAM,
               shown + ": packed text image too short (its code gives " + std::to_string(placed) + " of 4000 bytes)");
        return 1;
    }
    return 0;
}

// The font of the request, or the failure reported (status 1).
int load_font(const Request& request, Font& font) {
    if (!request.font) {
        font = builtin_font();
        return 0;
    }
    FontRead read = read_font_file(*request.font);
    if (!read.problem.empty()) {
        report(PROGRAM, read.problem);
        return 1;
    }
    font = std::move(read.font);
    return 0;
}

int convert(const Request& request) {
    const std::string& name = request.names[0];
    bool default_output = request.names.size() < 2;
    std::string output_name = default_output ? default_output_name(name) : request.names[1];
    bool from_file = name != STANDARD_STREAM && output_name != STANDARD_STREAM;
    if (default_output && from_file && dos_same_file_named(name, output_name)) {
        // The default name would be the input itself: ask for a name.
        report(PROGRAM, name + ": the picture would replace the input; give OUT.PNG");
        return 1;
    }
    if (from_file && !output_is_not_input(PROGRAM, name, output_name)) return 1;

    Font font;
    if (int status = load_font(request, font)) return status;
    std::array<std::uint8_t, IMAGE_SIZE> image{};
    if (int status = read_image(name, image)) return status;
    std::vector<std::uint8_t> png;
    try {
        Picture picture = draw_screen(image, request.picture, font);
        PngLayout layout = png_layout(picture, request.scale, request.four_by_three);
        layout.colour_0_transparent = request.transparent;
        png = encode_png(picture, layout);
    } catch (const PngError& e) {
        report(PROGRAM, "cannot write " + output_name + ": " + e.what());
        return 1;
    }
    std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (output_name == "-") {
        write_standard_output(bytes);
        flush_standard_output();
        return 0;
    }
    OutputFile out(output_name);
    out.write(bytes);
    return commit_output(PROGRAM, out, output_name) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input_name;
    return report_memory_failure(PROGRAM, input_name, [&] {
        std::vector<std::string> args = startup_arguments(argc, argv);
        CommandLine line = parse_command_line(args);
        switch (line.action) {
        case CommandLine::Action::HELP:
        case CommandLine::Action::VERSION:
            // Answered as when alone; the program ends there.
            answer_help_request({args[0], line.action == CommandLine::Action::HELP ? "--help" : "--version"}, PROGRAM,
                                USAGE);
            return 0;
        case CommandLine::Action::USAGE_ERROR:
            return usage_error(line.problem);
        case CommandLine::Action::CONVERT:
            break;
        }
        input_name = shown_name(line.request.names[0]);
        return convert(line.request);
    });
}
