#include "support/TempDir.h"

#include "os/Clock.h"

#include <ctime>

namespace nimbra::test {
namespace {

TEST(ClockTest, LocalTimesAgreeWithTheSystemAcrossTheYear)
{
    // Every 7 hours 13 minutes over two years, across both daylight-saving changes where
    // the zone has them; each time twice, the second one from the remembered offset.
    os::Clock& clock = os::systemClock();
    for (std::int64_t t = localTime(2023, 1, 1); t < localTime(2025, 1, 1); t += 7 * 3600 + 13 * 60 + 1) {
        for (int pass = 0; pass < 2; ++pass) {
            os::LocalTime got = clock.toLocal(t);
            std::time_t raw = static_cast<std::time_t>(t);
            std::tm expected{};
#ifdef _WIN32
            ::localtime_s(&expected, &raw);
#else
            ::localtime_r(&raw, &expected);
#endif
            ASSERT_EQ(got.year, expected.tm_year + 1900);
            ASSERT_EQ(got.month, expected.tm_mon + 1);
            ASSERT_EQ(got.day, expected.tm_mday);
            ASSERT_EQ(got.hour, expected.tm_hour);
            ASSERT_EQ(got.minute, expected.tm_min);
            ASSERT_EQ(got.second, expected.tm_sec);
        }
    }
}

}  // namespace
}  // namespace nimbra::test
