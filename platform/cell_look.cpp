#include "platform/cell_look.h"

CellLook cell_look(std::uint8_t attr, bool monochrome) {
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    if (!monochrome) {
        look.foreground = attr & 0x0F;
        look.background = (attr >> 4) & 0x07;
        return look;
    }
    // As a monochrome adapter draws it: black on black is invisible, black
    // on the light background is reverse, blue foreground is underlined.
    if ((attr & 0x77) == 0x00) {
        look.visible = false;
        return look;
    }
    look.reverse = (attr & 0x77) == 0x70;
    look.underline = !look.reverse && (attr & 0x07) == 0x01;
    look.bold = (attr & 0x08) != 0;
    return look;
}
