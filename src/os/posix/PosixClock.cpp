#include "os/Clock.h"

#include <ctime>

namespace nimbra::os {
namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { ::tzset(); }

    std::int64_t now() override { return static_cast<std::int64_t>(::time(nullptr)); }

    LocalTime toLocal(std::int64_t seconds) override
    {
        time_t t = static_cast<time_t>(seconds);
        struct tm tm {};
        ::localtime_r(&t, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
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
        tm.tm_isdst = -1;
        return static_cast<std::int64_t>(::mktime(&tm));
    }
};

}  // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace nimbra::os
