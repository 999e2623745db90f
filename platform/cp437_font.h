// The 8 x 16 glyphs of code page 437 as bitmaps, for programs that draw DOS
// text as pictures. Generated from GNU Unifont by fonts/make_cp437_font.py.
#pragma once

#include <cstdint>
#include <span>

constexpr int CP437_GLYPH_WIDTH = 8;
constexpr int CP437_GLYPH_HEIGHT = 16;

// The rows of code's glyph, top row first; pixel x (0 the leftmost) of a row
// is drawn in the foreground colour when bit 0x80 >> x is set. 0x00, 0x20
// and 0xFF are blank.
std::span<const std::uint8_t, CP437_GLYPH_HEIGHT> cp437_bitmap(std::uint8_t code);
