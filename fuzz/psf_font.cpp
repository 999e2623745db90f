// Any bytes as a PSF font: a font of 256 glyphs of 8 to 16 rows or a
// problem, with nothing read outside the bytes.
#include "screen/scrpng/font.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FontRead read = parse_psf_font(std::span<const std::uint8_t>(data, size));
    if (read.problem.empty()) {
        const Font& font = read.font;
        if (font.height < MIN_FONT_HEIGHT || font.height > MAX_FONT_HEIGHT) std::abort();
        if (font.rows.size() != FONT_GLYPHS * font.height) std::abort();
    } else if (!read.font.rows.empty()) {
        std::abort();
    }
    return 0;
}
