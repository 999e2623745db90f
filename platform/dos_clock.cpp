// The date and time services, and the DOS words of file times.
#include "platform/dos_clock.h"

#include <time.h>

#include <ctime>
#include <optional>

#include "platform/dos_time.h"

namespace {

struct TimeWords {
    std::uint16_t time;
    std::uint16_t date;
};

// The ends of what DOS words can hold: 1980-01-01 00:00:00 and
// 2043-12-31 23:59:58 (a date word of 2044 or later would be negative as
// the high half of a signed stamp).
constexpr TimeWords EARLIEST{dos_time_word(0, 0, 0), dos_date_word(1980, 1, 1)};
constexpr TimeWords LATEST{dos_time_word(23, 59, 58), dos_date_word(2043, 12, 31)};

// DOS time and date words of a local time; without one (a time the system
// cannot convert) the end of the range on mtime's side of the epoch.
TimeWords time_words(const std::optional<std::tm>& local, std::int64_t mtime) {
    if (!local) return mtime < 0 ? EARLIEST : LATEST;
    int year = local->tm_year + 1900;
    if (year < 1980) return EARLIEST;
    if (year > 2043) return LATEST;
    return {dos_time_word(local->tm_hour, local->tm_min, local->tm_sec),
            dos_date_word(year, local->tm_mon + 1, local->tm_mday)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

std::int64_t local_seconds(const std::tm& tm) {
    return days_from_civil(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
           tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

void dos_time_words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    std::optional<std::tm> local;
    std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    if (static_cast<std::int64_t>(t) == mtime && localtime_r(&t, &tm)) local = tm;
    TimeWords words = time_words(local, mtime);
    time = words.time;
    date = words.date;
}

// localtime_r searches the zone's rules on every call; the clock calls it at
// the two ends of each quarter hour met, and where both ends have the same
// UTC offset the times between are that offset away. The last quarter hours
// met are kept (time stamps come in no order), and a local day's date word
// is worked out once.
void DosLocalClock::words(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    constexpr std::int64_t limit = std::int64_t{1} << 40;
    if (mtime <= -limit || mtime >= limit) return dos_time_words(mtime, time, date);
    std::int64_t quarter = (mtime >= 0 ? mtime : mtime - (SPAN - 1)) / SPAN;
    Span& span = spans_[static_cast<std::size_t>(quarter) % spans_.size()];
    if (!span.known || span.quarter != quarter) span = span_of(quarter);
    if (!span.steady) return dos_time_words(mtime, time, date);
    std::int64_t local = mtime + span.offset;
    std::int64_t day = (local >= 0 ? local : local - 86399) / 86400;
    if (day != day_) {
        day_ = day;
        std::int64_t year;
        int month, mday;
        civil_from_days(day, year, month, mday);
        std::tm tm{};
        tm.tm_year = static_cast<int>(year - 1900);
        tm.tm_mon = month - 1;
        tm.tm_mday = mday;
        // Outside the years DOS dates can hold, both words are fixed.
        clamped_ = year < 1980 || year > 2043;
        TimeWords day_words = time_words(tm, mtime);
        clamped_time_ = day_words.time;
        date_ = day_words.date;
    }
    date = date_;
    if (clamped_) {
        time = clamped_time_;
        return;
    }
    auto seconds = static_cast<int>(local - day * 86400);
    time = dos_time_word(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

DosLocalClock::Span DosLocalClock::span_of(std::int64_t quarter) {
    Span span;
    span.known = true;
    span.quarter = quarter;
    std::time_t first = static_cast<std::time_t>(quarter * SPAN);
    std::time_t last = static_cast<std::time_t>(quarter * SPAN + SPAN - 1);
    std::tm a{}, b{};
    if (localtime_r(&first, &a) && localtime_r(&last, &b)) {
        span.offset = local_seconds(a) - first;
        span.steady = local_seconds(b) - last == span.offset;
    }
    return span;
}

DosNow dos_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
            local.tm_hour,        local.tm_min,     local.tm_sec,  static_cast<int>(now.tv_nsec / 10'000'000)};
}
