// The glyphs scrpng draws: the built-in font or a PSF console font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t FONT_GLYPHS = 256;     // one for each code
constexpr std::size_t FONT_WIDTH = 8;        // pixels; one byte a glyph row
constexpr std::size_t MIN_FONT_HEIGHT = 8;   // CGA
constexpr std::size_t MAX_FONT_HEIGHT = 16;  // VGA

// 256 glyphs of FONT_WIDTH pixels and height rows. Pixel x (0 the leftmost)
// of a row is set when bit 0x80 >> x is.
struct Font {
    std::size_t height = 0;
    std::vector<std::uint8_t> rows;  // FONT_GLYPHS * height bytes: code c's glyph from c * height

    std::span<const std::uint8_t> glyph(std::uint8_t code) const {
        return std::span<const std::uint8_t>(rows).subspan(code * height, height);
    }
};

// The built-in 8 x 16 font of code page 437.
Font builtin_font();

// A font as read, or why it cannot be drawn with.
struct FontRead {
    Font font;
    std::string problem;  // empty when font holds the font
};

// The font of a PSF1 or PSF2 file's bytes. Its glyphs must be FONT_WIDTH
// pixels wide and MIN_FONT_HEIGHT to MAX_FONT_HEIGHT rows high, at least
// FONT_GLYPHS of them. With a Unicode table each code takes the glyph of its
// code page 437 character, or of U+FFFD when the font lacks it (a blank when
// it lacks that too); without one, glyph c is code c. A problem reads as
// "glyphs 9 pixels wide, not 8".
FontRead parse_psf_font(std::span<const std::uint8_t> bytes);
