// scrpng's picture of a screen image: each cell's glyph drawn in the CGA
// colours of its attribute byte, as colour numbers 0..15.
#pragma once

#include "screen/screen_formats.h"
#include "screen/scrpng/font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct Rgb {
    std::uint8_t red, green, blue;
};

// The 16 colours of the CGA in attribute order; colour 6 is brown, as the
// CGA monitor showed it, not dark yellow.
constexpr std::array<Rgb, 16> CGA_PALETTE = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct PictureOptions {
    bool ice_colours = false;  // attribute bit 7 brightens the background instead of blinking
    bool nine_wide = false;    // 9-pixel cells, as VGA text mode draws them
};

// Colour numbers of the pixels, row by row from the top-left corner.
struct Picture {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// An attribute's colours: the foreground is the low nibble, the background
// bits 4-6. Bit 7 (blink) is drawn as the text's visible phase, or with
// ice_colours as the background's intensity bit.
struct CellColours {
    std::uint8_t foreground;
    std::uint8_t background;
};
CellColours cell_colours(std::uint8_t attribute, bool ice_colours);

// The picture of the screen image in the font: 80 x 25 cells of 8 pixels
// by the font's height (9 pixels with nine_wide, where the box-drawing
// characters C0-DF repeat their eighth column in the ninth and all others
// leave it background).
Picture draw_screen(std::span<const std::uint8_t, IMAGE_SIZE> image, const PictureOptions& options, const Font& font);
