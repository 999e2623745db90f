#include "platform/dos_time.h"

#include <gtest/gtest.h>

TEST(DosTime, WordsAndFields) {
    struct Case {
        std::uint16_t time;
        std::uint16_t date;
        DosDateTime fields;
    } cases[] = {
        {0, (1 << 5) | 1, {1980, 1, 1, 0, 0, 0}},
        {(23 << 11) | (59 << 5) | 29, (63 << 9) | (12 << 5) | 31, {2043, 12, 31, 23, 59, 58}},
        {(13 << 11) | (45 << 5) | 15, ((2024 - 1980) << 9) | (6 << 5) | 15, {2024, 6, 15, 13, 45, 30}},
        {0xFFFF, 0xFFFF, {2107, 15, 31, 31, 63, 62}},  // every bit: each field takes its own
    };
    for (const Case& c : cases) {
        DosDateTime f = dos_decode_stamp(c.time, c.date);
        EXPECT_EQ(f.year, c.fields.year) << c.date;
        EXPECT_EQ(f.month, c.fields.month) << c.date;
        EXPECT_EQ(f.day, c.fields.day) << c.date;
        EXPECT_EQ(f.hour, c.fields.hour) << c.time;
        EXPECT_EQ(f.minute, c.fields.minute) << c.time;
        EXPECT_EQ(f.second, c.fields.second) << c.time;
        EXPECT_EQ(dos_time_word(f.hour, f.minute, f.second), c.time);
        EXPECT_EQ(dos_date_word(f.year, f.month, f.day), c.date);
    }
    EXPECT_EQ(dos_time_word(10, 20, 31), dos_time_word(10, 20, 30)) << "seconds are halved";
}
