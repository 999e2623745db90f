// scrpng: a screen dump (.BSV) or packed text image (.PTX) as a PNG picture.
#include "platform/dos.h"
#include "platform/failures.h"
#include "platform/help.h"
#include "platform/output_file.h"
#include "platform/startup.h"
#include "screen/screen_formats.h"
#include "screen/scrpng/picture.h"
#include "screen/scrpng/png_file.h"
#include "screen/tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char PROGRAM[] = "scrpng";
const char USAGE_LINE[] = "usage: scrpng [-i] [-9] [-s N] NAME [OUT.PNG]\n";
const char USAGE[] =
    "usage: scrpng [-i] [-9] [-s N] NAME [OUT.PNG]\n"
    "Draws a screen dump (.BSV) or packed text image (.PTX) as a PNG picture of\n"
    "80 x 25 cells. OUT.PNG defaults to NAME with its extension replaced by .png;\n"
    "- as OUT.PNG writes the picture to standard output.\n"
    "  -i, --ice        the blink bit as bright background (iCE colours)\n"
    "  -9, --vga        9-pixel-wide cells, box-drawing characters joined up\n"
    "  -s, --scale N    each pixel as an N x N square, N from 1 to 8\n"
    "      --help       show this text\n"
    "      --version    show the version\n"
    "See scrpng(1).\n";

constexpr std::size_t MAX_SCALE = 8;
// The longest code a writer makes: every byte of both planes a run pair of one.
constexpr std::size_t MAX_CODE_SIZE = 2 * IMAGE_SIZE;

struct Request {
    PictureOptions picture;
    std::size_t scale = 1;
    std::vector<std::string> names;  // NAME and OUT.PNG, as given
};

// "program: message" and, for a wrong command line, the usage line.
int usage_error(const std::string& message) {
    if (!message.empty()) report(PROGRAM, message);
    std::fflush(stdout);
    std::fputs(USAGE_LINE, stderr);
    return 1;
}

// The scale of -s or --scale: a whole number from 1 to MAX_SCALE.
std::optional<std::size_t> scale_of(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value < 1 || value > MAX_SCALE) return std::nullopt;
    return value;
}

// Reads the options (anywhere before "--") and the names. 0 when the request
// is complete, else the failure status (reported); --help and --version end
// the program.
int parse_arguments(const std::vector<std::string>& args, Request& request) {
    bool options_end = false;
    std::size_t i = 1;
    // The scale of option: value, or without one the next argument.
    auto take_scale = [&](std::string_view option, std::optional<std::string_view> value) {
        const std::string range = "from 1 to " + std::to_string(MAX_SCALE);
        if (!value) {
            if (i + 1 == args.size()) return usage_error(std::string(option) + " needs a number " + range);
            value = args[++i];
        }
        std::optional<std::size_t> scale = scale_of(*value);
        if (!scale) return usage_error("bad scale " + std::string(*value) + " (a whole number " + range + ")");
        request.scale = *scale;
        return 0;
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            request.names.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg.starts_with("--")) {
            std::string_view name = arg;
            std::optional<std::string_view> value;
            if (std::size_t equals = arg.find('='); equals != std::string::npos) {
                name = std::string_view(arg).substr(0, equals);
                value = std::string_view(arg).substr(equals + 1);
            }
            if (name == "--scale") {
                if (int status = take_scale(name, value)) return status;
            } else if (value) {
                return usage_error("bad option " + arg);
            } else if (name == "--ice") {
                request.picture.ice_colours = true;
            } else if (name == "--vga") {
                request.picture.nine_wide = true;
            } else if (name == "--help" || name == "--version") {
                // Among other arguments too, answered as when alone.
                answer_help_request({args[0], std::string(name)}, PROGRAM, USAGE);
            } else {
                return usage_error("bad option " + arg);
            }
        } else {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                char letter = arg[k];
                if (letter == 'i') {
                    request.picture.ice_colours = true;
                } else if (letter == '9') {
                    request.picture.nine_wide = true;
                } else if (letter == 's') {
                    std::optional<std::string_view> value;
                    if (k + 1 < arg.size()) value = std::string_view(arg).substr(k + 1);
                    if (int status = take_scale("-s", value)) return status;
                    break;
                } else {
                    return usage_error(std::string("bad option -") + letter);
                }
            }
        }
    }
    if (request.names.empty() || request.names.size() > 2) return usage_error("");
    return 0;
}

// NAME with the extension of its last component replaced by .png (a dot that
// begins the component starts no extension).
std::string default_output_name(const std::string& name) {
    std::size_t component = name.find_last_of("/\\:");
    component = component == std::string::npos ? 0 : component + 1;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= component) return name + ".png";
    return name.substr(0, dot) + ".png";
}

// The screen image of the file, or the failure reported (status 1).
int read_image(const std::string& name, std::span<std::uint8_t, IMAGE_SIZE> image) {
    std::vector<std::uint8_t> buffer(MAX_CODE_SIZE);
    ScreenFile file = read_screen_file(name, buffer, image);
    if (!file.opened) {
        report(PROGRAM, "cannot open " + name + ": " + std::strerror(file.error));
        return 1;
    }
    if (file.error != 0) {
        report(PROGRAM, "cannot read " + name + ": " + std::strerror(file.error));
        return 1;
    }
    if (file.kind == ScreenFileKind::OTHER) {
        report(PROGRAM, name + ": not a screen dump or packed text image");
        return 1;
    }
    if (file.kind == ScreenFileKind::SCREEN_DUMP && file.image_bytes < IMAGE_SIZE) {
        report(PROGRAM, name + ": shorter than a screen dump (4007 bytes)");
        return 1;
    }
    if (file.kind == ScreenFileKind::PACKED_IMAGE && file.image_bytes < IMAGE_SIZE) {
        report(PROGRAM, name + ": packed text image too short (its code gives " + std::to_string(file.image_bytes) +
                            " of 4000 bytes)");
        return 1;
    }
    return 0;
}

int convert(const Request& request) {
    const std::string& name = request.names[0];
    bool default_output = request.names.size() < 2;
    std::string output_name = default_output ? default_output_name(name) : request.names[1];
    if (default_output && dos_same_file_named(name, output_name)) {
        report(PROGRAM, name + ": the picture would replace the input; give OUT.PNG");
        return 1;
    }
    if (output_name != "-" && !output_is_not_input(PROGRAM, name, output_name)) return 1;

    std::array<std::uint8_t, IMAGE_SIZE> image{};
    if (int status = read_image(name, image)) return status;
    std::vector<std::uint8_t> png;
    try {
        png = encode_png(draw_screen(image, request.picture), request.scale);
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
        Request request;
        if (int status = parse_arguments(startup_arguments(argc, argv), request)) return status;
        input_name = request.names[0];
        return convert(request);
    });
}
