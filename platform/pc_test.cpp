#include "platform/pc.h"

#include <set>
#include <string>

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

TEST(PcKeys, KeyBytesToCharacterCodes) {
    struct Case {
        const char* bytes;
        std::size_t size;
        int code;
    } cases[] = {
        {"q", 1, 'q'},
        {"\r", 1, 13},
        {"\x7f", 1, 8},
        {"\b", 1, 8},
        {"\x03", 1, 3},
        {"\x1b", 1, 27},
        {"\x1b[A", 3, 0},       // cursor up
        {"\x1bOB", 3, 0},       // cursor down, application mode
        {"\x1b[15~", 5, 0},     // F5
        {"\x1b[[A", 4, 0},      // F1 on the Linux console
        {"\x1bx", 2, 0},        // Alt-x
        {"\u00e9", 2, 0x82},    // é
        {"\u2592", 3, 0xB1},
        {"\u20ac", 3, 0},       // no CP437 code
        {"\xc3", 1, 0},         // cut short
        {"\xc0\xa0", 2, 0},     // overlong
        {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc_key_code(std::string_view(c.bytes, c.size)), c.code) << c.bytes;
}
