/*
 * Turns calendar fields or clock times into the packed date and back, and writes sizes, dates and
 * instants as text. Everything packed goes through fromParts, which alone decides the range of
 * years, so fromTime and fromDay differ only in how they get their fields and treat a refusal. The
 * zone rules are left to the clock passed in.
 */
#include "core/common/FileDate.h"

#include "os/Clock.h"

#include <cstdio>

namespace nimbra {

std::optional<FileDate> FileDate::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980 || year > 2107)
        return std::nullopt;
    // Nothing masks the fields, so month to second must already be in range or they spill into
    // their neighbours. Seconds lose their lowest bit: 7 is stored as 3 and read back as 6.
    std::uint32_t packed = (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(month) << 21)
        | (static_cast<std::uint32_t>(day) << 16) | (static_cast<std::uint32_t>(hour) << 11)
        | (static_cast<std::uint32_t>(minute) << 5) | static_cast<std::uint32_t>(second / 2);
    return FileDate{packed};
}

std::optional<FileDate> FileDate::fromTime(std::int64_t secondsSinceEpoch, os::Clock& clock)
{
    os::LocalTime t = clock.toLocal(secondsSinceEpoch);
    return fromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

FileDate FileDate::fromDay(int year, int month, int day)
{
    // The 0 of a refused year reads as month 0, day 0 of 1980 and so compares older than any real
    // day.
    return fromParts(year, month, day, 0, 0, 0).value_or(FileDate{});
}

std::int64_t FileDate::toTime(os::Clock& clock) const
{
    return clock.fromLocal({year(), month(), day(), hour(), minute(), second()});
}

std::string sizeText(std::int64_t size)
{
    std::string digits = std::to_string(size < 0 ? -size : size);
    std::string grouped;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++n) {
        // Runs from the last digit, so 1234567 gets its commas after 567 and 234, never in front.
        if (n > 0 && n % 3 == 0)
            grouped.insert(grouped.begin(), ',');
        grouped.insert(grouped.begin(), *it);
    }
    return std::string(size < 0 ? " -" : " ") + grouped;
}

namespace {

std::string dayText(int year, int month, int day)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", year, month, day);
    return buffer;
}

std::string dayAndTimeText(int year, int month, int day, int hour, int minute, int second)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, " %d:%02d:%02d", hour, minute, second);
    return dayText(year, month, day) + buffer;
}

}  // namespace

std::string dateText(FileDate date)
{
    // 00:00:01 was packed as second 0, so it too is shown as the day alone.
    if (date.hour() == 0 && date.minute() == 0 && date.second() == 0)
        return dayText(date.year(), date.month(), date.day());
    return dayAndTimeText(date.year(), date.month(), date.day(), date.hour(), date.minute(), date.second());
}

std::string localTimeText(std::int64_t secondsSinceEpoch, os::Clock& clock)
{
    // Goes round FileDate, which would drop odd seconds and refuse years outside its range.
    const os::LocalTime t = clock.toLocal(secondsSinceEpoch);
    return dayAndTimeText(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace nimbra
