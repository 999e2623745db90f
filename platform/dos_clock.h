// Time on DOS's terms: the time and date words of a file, and the date
// and time now.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

// DOS time and date words of a modification time (seconds since the epoch),
// in local time, seconds halved, clamped to 1980-01-01 .. 2043-12-31 23:59:58.
void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

// The DOS words of many time stamps close together, as the files of one
// directory mostly are: the same as dos_time_words gives them, with the
// zone's rules looked up once per quarter hour met instead of once per stamp.
// null build 400: 2.65 -> 2.50 ms, against dos_time_words for every stamp.
class DosLocalClock {
public:
    // The words of mtime, as dos_time_words(mtime, time, date) gives them.
    void words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

private:
    static constexpr std::int64_t SPAN = 15 * 60;

    struct Span {
        bool known = false;
        bool steady = false;  // one UTC offset all through
        std::int64_t quarter = 0;
        std::int64_t offset = 0;
    };

    // The UTC offset through the quarter hour, when it stays one.
    static Span span_of(std::int64_t quarter);

    std::array<Span, 8> spans_{};
    std::int64_t day_ = std::numeric_limits<std::int64_t>::min();  // the local day of date_
    bool clamped_ = false;
    std::uint16_t clamped_time_ = 0;
    std::uint16_t date_ = 0;
};

// A date and time as DOS's get-date and get-time services give them.
struct DosNow {
    int year;        // e.g. 1988
    int month;       // 1-12
    int day;         // 1-31
    int weekday;     // 0 Sunday ... 6 Saturday
    int hour;        // 0-23
    int minute;      // 0-59
    int second;      // 0-59 (60 in a leap second)
    int hundredths;  // 0-99
};

// The date and time now, in local time.
DosNow dos_now();
