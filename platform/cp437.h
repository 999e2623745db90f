// The PC's code page 437: the glyph of every byte, as Unicode and UTF-8.
// Shared by everything that shows DOS bytes as text or pictures.
#pragma once

#include <cstdint>
#include <string_view>

// The Unicode character of CP437's glyph for code (0x00 shows as a blank).
char32_t cp437_unicode(std::uint8_t code);

// The CP437 glyph of code as UTF-8 (0x00 and 0x20 both show as a blank).
std::string_view cp437_glyph(std::uint8_t code);

// The CP437 code whose glyph is the Unicode character c (1..255), or 0.
std::uint8_t cp437_code(char32_t c);
