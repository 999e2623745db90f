// PC BIOS and text-screen equivalents on a terminal: the equipment list, the
// cursor shape, the keyboard and the 80x25 text screen memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr std::uint16_t MONO_SEGMENT = 0xB000;
constexpr std::uint16_t COLOUR_SEGMENT = 0xB800;
constexpr std::size_t SCREEN_BYTES = 4000;

// Bits 4-5 of the equipment list word.
constexpr std::uint16_t EQUIPMENT_VIDEO_MASK = 0x30;
constexpr std::uint16_t EQUIPMENT_MONO_80X25 = 0x30;
constexpr std::uint16_t EQUIPMENT_COLOUR_80X25 = 0x20;

// The equipment list word: an 80x25 monochrome display when NO_COLOR is set
// (non-empty) or the terminal has fewer than 8 colours, else 80x25 colour.
std::uint16_t pc_equipment_list();

// The 4000-byte text screen memory at segment: the monochrome adapter's at
// 0xB000, the colour adapter's at any other.
std::span<std::uint8_t, SCREEN_BYTES> pc_screen_memory(std::uint16_t segment);

// Draws the screen memory of segment on standard output from the top-left
// corner: 25 rows of 80 cells, attributes as that adapter shows them.
void pc_show_screen(std::uint16_t segment);

// The cls command: blank cells with attribute 0x07 in both screen memories,
// and a cleared terminal.
void pc_cls();

// Sets the cursor shape: bit 5 of the start line (0x2000) hides the cursor,
// any other shape shows it.
void pc_set_cursor_shape(std::uint16_t shape);

// Waits for one key and returns its character code: 0 for keys without one.
// A terminal is read in raw mode, restored before returning (or on a signal);
// other input gives its first byte, or 0 at its end.
std::uint8_t pc_read_key();

// The character code of the bytes one key sends to a terminal: Enter 13,
// Backspace 8, Esc 27, escape sequences (function, cursor, Alt keys) 0, a
// UTF-8 character its CP437 code or 0.
std::uint8_t pc_key_code(std::string_view key_bytes);
