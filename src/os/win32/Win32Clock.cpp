#include "os/Clock.h"

#include "os/win32/Win32Api.h"

#include <map>

namespace nimbra::os {
namespace {

// Local time by the system's zone with the daylight-saving rules of the year in question,
// never by the C runtime, which knows only POSIX-style TZ texts. The ...Ex conversions would
// take the dynamic zone directly, but Wine 8 has none of them.
class SystemClock final : public Clock {
public:
    SystemClock()
    {
        if (::GetDynamicTimeZoneInformation(&zone_) == TIME_ZONE_ID_INVALID)
            zone_ = {};
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        ticksPerSecond_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    }

    std::int64_t now() override
    {
        FILETIME time{};
        ::GetSystemTimeAsFileTime(&time);
        return win32::toUnixTime(win32::toInt64(time)).seconds;
    }

    LocalTime toLocal(std::int64_t seconds) override
    {
        const FILETIME time = win32::toFiletime(win32::toFileTime(seconds));
        SYSTEMTIME utc{}, local{};
        if (!::FileTimeToSystemTime(&time, &utc)
            || !::SystemTimeToTzSpecificLocalTime(rulesOf(utc.wYear), &utc, &local))
            return {};
        return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    }

    std::int64_t fromLocal(const LocalTime& local) override
    {
        SYSTEMTIME wall{};
        wall.wYear = static_cast<WORD>(local.year);
        wall.wMonth = static_cast<WORD>(local.month);
        wall.wDay = static_cast<WORD>(local.day);
        wall.wHour = static_cast<WORD>(local.hour);
        wall.wMinute = static_cast<WORD>(local.minute);
        wall.wSecond = static_cast<WORD>(local.second);
        SYSTEMTIME utc{};
        FILETIME time{};
        if (!::TzSpecificLocalTimeToSystemTime(rulesOf(wall.wYear), &wall, &utc)
            || !::SystemTimeToFileTime(&utc, &time))
            return -1;
        return win32::toUnixTime(win32::toInt64(time)).seconds;
    }

    std::int64_t steadyMicroseconds() override
    {
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        return counter.QuadPart / ticksPerSecond_ * 1'000'000
            + counter.QuadPart % ticksPerSecond_ * 1'000'000 / ticksPerSecond_;
    }

private:
    // A walk converts two times per file; each year's rules are asked once.
    const TIME_ZONE_INFORMATION* rulesOf(WORD year)
    {
        auto found = years_.find(year);
        if (found == years_.end()) {
            TIME_ZONE_INFORMATION rules{};
            if (!::GetTimeZoneInformationForYear(year, &zone_, &rules))
                ::GetTimeZoneInformation(&rules);
            found = years_.emplace(year, rules).first;
        }
        return &found->second;
    }

    DYNAMIC_TIME_ZONE_INFORMATION zone_{};
    std::map<WORD, TIME_ZONE_INFORMATION> years_;
    std::int64_t ticksPerSecond_ = 1;
};

}  // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace nimbra::os
