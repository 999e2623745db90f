// scrpng's command line: options anywhere before "--", then NAME [OUT.PNG].
#pragma once

#include "screen/scrpng/picture.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

constexpr std::size_t MAX_SCALE = 8;

struct Request {
    PictureOptions picture;
    std::size_t scale = 1;            // each pixel as a scale x scale square
    bool four_by_three = false;       // the picture stretched to 4:3, as a monitor showed it
    bool transparent = false;         // colour 0 transparent
    std::optional<std::string> font;  // a PSF font file instead of the built-in font
    std::vector<std::string> names;   // NAME and OUT.PNG, as given
};

// What a command line asks for.
struct CommandLine {
    enum class Action { CONVERT, HELP, VERSION, USAGE_ERROR };
    Action action = Action::CONVERT;
    Request request;      // complete when action is CONVERT
    std::string problem;  // USAGE_ERROR: what is wrong ("bad option -x"), or empty for the usage line alone
};

// Reads args (word 0 the program's name) from left to right. The first bad
// option or value ends the reading; so does --help or --version, wherever it
// stands before "--". Joined letters (-9is2), a value joined or in the next
// word (-s2, -s 2, --scale=2, --scale 2) and "-" as a name are understood.
CommandLine parse_command_line(const std::vector<std::string>& args);
