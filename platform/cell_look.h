// How a text-screen cell's attribute byte looks, as the two adapters draw
// it, before any terminal sequence is chosen for it.
#pragma once

#include <cstdint>

struct CellLook {
    bool visible = true;     // false: the character does not show (monochrome black on black)
    bool blink = false;      // bit 7
    bool bold = false;       // monochrome: the intense foreground (bit 3)
    bool underline = false;  // monochrome: a blue foreground (not reverse)
    bool reverse = false;    // monochrome: black on the light background
    int foreground = -1;     // colour: the CGA colour 0-15 (8-15 intense); -1 on monochrome
    int background = -1;     // colour: the CGA colour 0-7; -1 on monochrome
};

// The look of attr on the colour adapter (low nibble foreground, bits 4-6
// background), or on the monochrome one: normal, intense, underline,
// reverse or invisible.
CellLook cell_look(std::uint8_t attr, bool monochrome);
