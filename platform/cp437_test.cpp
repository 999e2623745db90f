/*
 * Checks the text glyphs and the bitmaps of code page 437 in the same way: a set of the glyphs met
 * so far shows up two codes that look alike, and a few codes are compared with glyphs spelled out
 * here. The two tests share no state. A mismatch is reported with its code and the loop goes on,
 * so one run lists them all.
 */
#include "platform/cp437.h"
#include "platform/cp437_font.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBackFromIt) {
    std::set<std::string_view> seen;
    // Starts at 1 because 0x00 gives the same blank as 0x20, which the set would refuse as a
    // duplicate.
    for (int code = 1; code < 256; ++code) {
        auto glyph = cp437_glyph(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code;
    }
    EXPECT_EQ(cp437_glyph(0x00), " ");
    struct Case {
        std::uint8_t code;
        const char* utf8;
    } cases[] = {
        {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"},
        {'A', "A"},       {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xB3, "\u2502"}, {0xC4, "\u2500"},
        {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xBA, "\u2551"}, {0xC8, "\u255A"},
        {0xBC, "\u255D"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_glyph(c.code), c.utf8) << int(c.code);
}

// The font table is generated; these catch a glyph lost or shifted by a run
// of the script.
TEST(Cp437Font, EveryCodeButTheBlanksDrawsItsOwnGlyph) {
    std::set<std::vector<std::uint8_t>> seen;
    for (int code = 0; code < 256; ++code) {
        auto rows = cp437_bitmap(static_cast<std::uint8_t>(code));
        std::vector<std::uint8_t> glyph(rows.begin(), rows.end());
        bool blank = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
        EXPECT_EQ(blank, code == 0x00 || code == 0x20 || code == 0xFF) << "code " << code;
        // 0x00, 0x20 and 0xFF share the all-zero bitmap, so blanks stay out of the set.
        if (!blank) {
            EXPECT_TRUE(seen.insert(glyph).second) << "code " << code;
        }
    }
    // A full block, a horizontal line through the middle, and the letter A.
    for (std::uint8_t row : cp437_bitmap(0xDB)) EXPECT_EQ(row, 0xFF);
    EXPECT_EQ(cp437_bitmap(0xC4)[7], 0xFF);
    // An empty row 6 beside a full row 7 catches a line shifted up by one or drawn too thick.
    EXPECT_EQ(cp437_bitmap(0xC4)[6], 0x00);
    const std::uint8_t a[CP437_GLYPH_HEIGHT] = {0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42,
                                                0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00};
    EXPECT_TRUE(std::equal(a, a + CP437_GLYPH_HEIGHT, cp437_bitmap('A').begin()));
}
