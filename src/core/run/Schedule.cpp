/*
 * Computes when a scheduled run falls due and whether a reminder is owed, from instants given as
 * whole seconds. The clock is used only to turn an instant into local time and back; `now` comes
 * from the caller, so the same arguments and clock rules give the same answer. The one lasting
 * value is the instant in ScheduleState's ini file, the starting point that nextScheduledRun takes
 * as `since`.
 */
#include "core/run/Schedule.h"

#include "core/common/Folders.h"
#include "core/common/Text.h"
#include "os/Clock.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <charconv>

namespace nimbra {
namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;
constexpr const char* kSection = "Schedule";
constexpr const char* kSinceKey = "Since";

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table directly.
int daysInMonth(int year, int month)
{
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Carries day into month and month into year, leaving the time of day alone: 31 December 2024
// becomes day 32, then month 13, then 1 January 2025.
os::LocalTime nextDay(os::LocalTime date)
{
    if (++date.day > daysInMonth(date.year, date.month)) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
    return date;
}

// The first time of day `minutes` after `since`, day by day in local time, so that a day
// of 23 or 25 hours keeps the hour the person chose.
std::int64_t nextTimeOfDay(int minutes, std::int64_t since, os::Clock& clock)
{
    os::LocalTime day = clock.toLocal(since);
    day.hour = minutes / 60;
    day.minute = minutes % 60;
    day.second = 0;
    std::int64_t candidate = clock.fromLocal(day);
    // A time the clocks skip may come out before it; a few days always pass `since`.
    for (int tries = 0; candidate <= since && tries < 4; ++tries) {
        day = nextDay(day);
        candidate = clock.fromLocal(day);
    }
    return std::max(candidate, since + 1);
}

}  // namespace

std::optional<int> parseTimeOfDay(std::string_view text)
{
    // Allows one or two characters before the colon and exactly two after it: "9:05" has its colon
    // at 1 and size 4, and gives 545.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    const char* hourEnd = text.data() + colon;
    const char* minuteEnd = text.data() + text.size();
    // Comparing the end pointers rejects a part that is only partly digits, such as "1x".
    if (std::from_chars(text.data(), hourEnd, hour).ptr != hourEnd
        || std::from_chars(hourEnd + 1, minuteEnd, minute).ptr != minuteEnd)
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

std::optional<std::int64_t> nextScheduledRun(const CompanionSettings& settings, std::int64_t since, std::int64_t now,
                                             os::Clock& clock)
{
    since = std::min(since, now);
    switch (settings.scheduleKind) {
    case ScheduleKind::Off: return std::nullopt;
    case ScheduleKind::Daily:
        if (const std::optional<int> minutes = parseTimeOfDay(settings.scheduleTime))
            return nextTimeOfDay(*minutes, since, clock);
        return std::nullopt;
    case ScheduleKind::EveryHours:
        if (settings.scheduleHours <= 0)
            return std::nullopt;
        return since + settings.scheduleHours * kSecondsPerHour;
    }
    return std::nullopt;
}

bool sameSchedule(const CompanionSettings& first, const CompanionSettings& second)
{
    // Compares fields the current kind does not use too, so changing the hours of a daily schedule
    // counts as a change.
    return first.scheduleKind == second.scheduleKind && first.scheduleTime == second.scheduleTime
        && first.scheduleHours == second.scheduleHours;
}

bool reminderDue(std::optional<std::int64_t> lastCompletion, int days, std::int64_t now)
{
    if (days <= 0)
        return false;
    // Counts elapsed seconds, not calendar days: with `days` 7 it is due from 604800 seconds on.
    return !lastCompletion || now - *lastCompletion >= days * kSecondsPerDay;
}

ScheduleState::ScheduleState(os::FileSystem& fs, std::string path) : fs_(fs), file_(fs, std::move(path)) {}

std::optional<std::int64_t> ScheduleState::since()
{
    return parseDecimal<std::int64_t>(file_.iniReadString(kSection, kSinceKey, ""));
}

void ScheduleState::setSince(std::int64_t utcSeconds)
{
    ensureFolder(fs_, folderPart(file_.path(), fs_.separator()));
    file_.iniWriteString(kSection, kSinceKey, std::to_string(utcSeconds));
}

std::string currentScheduleStatePath(char separator) { return stateFilePath("schedule.ini", separator); }

}  // namespace nimbra
