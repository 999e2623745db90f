#include "platform/pc.h"

#include <string>

#include <gtest/gtest.h>

TEST(PcKeys, KeyBytesToCharacterCodes) {
    struct Case {
        const char* bytes;
        std::size_t size;
        int code;
    } cases[] = {
        {"q", 1, 'q'},       {"\r", 1, 13},    {"\x7f", 1, 8},   {"\b", 1, 8},
        {"\x03", 1, 3},      {"\x1b", 1, 27},  {"\x1b[A", 3, 0},  // cursor up
        {"\x1bOB", 3, 0},                                         // cursor down, application mode
        {"\x1b[15~", 5, 0},                                       // F5
        {"\x1b[[A", 4, 0},                                        // F1 on the Linux console
        {"\x1bx", 2, 0},                                          // Alt-x
        {"\u00e9", 2, 0x82},                                      // é
        {"\u2592", 3, 0xB1}, {"\u20ac", 3, 0},                    // no CP437 code
        {"\xc3", 1, 0},                                           // cut short
        {"\xc0\xa0", 2, 0},                                       // overlong
        {"", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pc_key_code(std::string_view(c.bytes, c.size)), c.code) << c.bytes;
}
