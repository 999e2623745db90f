// DOS time and date words, the way find-first and the directory search give
// a file's modification time: time = hour << 11 | minute << 5 | second / 2,
// date = (year - 1980) << 9 | month << 5 | day.
#pragma once

#include <cstdint>

// The calendar fields of a time and a date word.
struct DosDateTime {
    int year;    // 1980-2107
    int month;   // 1-12
    int day;     // 1-31
    int hour;    // 0-23
    int minute;  // 0-59
    int second;  // 0-58: the word holds seconds halved
};

// The fields that a time and a date word hold.
constexpr DosDateTime dos_decode_stamp(std::uint16_t time, std::uint16_t date) {
    return {1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2};
}

// The time word of a time of day (an odd second counts as the one before).
constexpr std::uint16_t dos_time_word(int hour, int minute, int second) {
    return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// The date word of a date from 1980 to 2107.
constexpr std::uint16_t dos_date_word(int year, int month, int day) {
    return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
