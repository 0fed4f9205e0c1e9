/*
 * Converts between seconds since 1970 and local calendar time, and reads the wall and monotonic
 * clocks, through one object shared by the whole process. toLocal asks the C library only when its
 * table lacks the offset for that quarter hour; other times are worked out by civil from the
 * stored offset. The table is written without a lock, so toLocal is for one thread at a time.
 */
#include "os/Clock.h"

#include <array>
#include <ctime>

namespace nimbra::os {
namespace {

// Rounds down where plain division rounds toward zero: -1 over 86400 gives -1, so civil makes it
// 23:59:59 on the last day of 1969.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Calendar date and time of a count of seconds since 1970 (proleptic Gregorian).
LocalTime civil(std::int64_t seconds)
{
    const std::int64_t days = floorDivide(seconds, 86400);
    const std::int64_t rest = seconds - days * 86400;
    // Counts days from 1 March of year 0, so that a leap day comes last in its year. Day 0 gives z
    // 719468, era 4, yearOfEra 369, dayOfYear 306 and mp 10: 1 January 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}

class SystemClock final : public Clock {
public:
    SystemClock() { ::tzset(); }

    std::int64_t now() override { return static_cast<std::int64_t>(::time(nullptr)); }

    // A walk converts two times per file. The zone's offset only changes on quarter
    // hours, so it is remembered per quarter hour and the rest is arithmetic.
    LocalTime toLocal(std::int64_t seconds) override
    {
        const std::int64_t quarter = floorDivide(seconds, 900);
        // Quarters 256 apart (64 hours) share a slot, hence the comparison below; a negative
        // quarter wraps to a valid index.
        OffsetSlot& slot = offsets_[static_cast<std::size_t>(quarter) % offsets_.size()];
        if (!slot.valid || slot.quarter != quarter) {
            time_t t = static_cast<time_t>(seconds);
            struct tm tm {};
            ::localtime_r(&t, &tm);
            slot = {true, quarter, tm.tm_gmtoff};
            return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        }
        return civil(seconds + slot.offset);
    }

    std::int64_t fromLocal(const LocalTime& local) override
    {
        struct tm tm {};
        tm.tm_year = local.year - 1900;
        tm.tm_mon = local.month - 1;
        tm.tm_mday = local.day;
        tm.tm_hour = local.hour;
        tm.tm_min = local.minute;
        tm.tm_sec = local.second;
        // Leaves mktime to work out whether summer time applies at that date.
        tm.tm_isdst = -1;
        return static_cast<std::int64_t>(::mktime(&tm));
    }

    std::int64_t steadyMicroseconds() override
    {
        struct timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }

private:
    struct OffsetSlot {
        bool valid = false;
        std::int64_t quarter = 0;
        long offset = 0;
    };
    std::array<OffsetSlot, 256> offsets_{};
};

}  // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace nimbra::os
