#include "platform/cp437.h"

#include <set>
#include <string_view>

#include <gtest/gtest.h>

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBackFromIt) {
    std::set<std::string_view> seen;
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
