#include "platform/cell_look.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A look as letters: "-" invisible, else B blink, I intense, U underline,
// R reverse, and the colours as "fg/bg".
std::string letters(const CellLook& look) {
    std::string s;
    if (!look.visible) s += '-';
    if (look.blink) s += 'B';
    if (look.bold) s += 'I';
    if (look.underline) s += 'U';
    if (look.reverse) s += 'R';
    if (look.foreground >= 0) s += std::to_string(look.foreground) + "/" + std::to_string(look.background);
    return s;
}

}  // namespace

TEST(CellLook, AsTheAdaptersDrawIt) {
    struct Case {
        std::uint8_t attr;
        const char* monochrome;
        const char* colour;
    } cases[] = {
        {0x07, "", "7/0"},                           // normal
        {0x0F, "I", "15/0"},                         // intense
        {0x01, "U", "1/0"},                          // underline
        {0x09, "IU", "9/0"},                         // intense underline
        {0x70, "R", "0/7"},                          // reverse
        {0x78, "IR", "8/7"},                         // intense reverse
        {0x00, "-", "0/0"},                          // invisible
        {0x08, "-", "8/0"},                          // invisible, the intense bit too
        {0x88, "-B", "B8/0"},                        // blinking, still invisible
        {0x87, "B", "B7/0"},  {0xF0, "BR", "B0/7"},  // bit 7 blinks; the background has three bits
        {0x11, "U", "1/1"},                          // a blue foreground underlines on any background
        {0x71, "U", "1/7"},   {0x17, "", "7/1"},    {0x4E, "I", "14/4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letters(cell_look(c.attr, true)), c.monochrome) << int(c.attr);
        EXPECT_EQ(letters(cell_look(c.attr, false)), c.colour) << int(c.attr);
    }
}
