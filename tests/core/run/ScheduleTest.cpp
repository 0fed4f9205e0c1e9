/*
 * Checks when a scheduled run falls due and when a reminder does. Most schedule tests build
 * settings with daily() or everyHours() and pass them to nextScheduledRun along with the last run,
 * the present instant and a FixedClock, so no case waits for real time. Daily cases work in local
 * wall-clock time, hourly ones in plain seconds. The last fixture writes the instant a schedule
 * counts from to a real file in a temporary folder and reads it back.
 */
#include "core/run/Schedule.h"
#include "os/FileSystem.h"
#include "support/FixedClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace nimbra::test {
namespace {

// The instant of a local date and time in the zone the test runs in.
std::int64_t local(int year, int month, int day, int hour, int minute)
{
    // The result depends on the machine's zone, so it is only comparable with other instants made
    // in the same zone, not with fixed numbers of seconds.
    return os::systemClock().fromLocal({year, month, day, hour, minute, 0});
}

CompanionSettings daily(const char* time)
{
    CompanionSettings settings;
    settings.scheduleKind = ScheduleKind::Daily;
    settings.scheduleTime = time;
    return settings;
}

CompanionSettings everyHours(int hours)
{
    CompanionSettings settings;
    settings.scheduleKind = ScheduleKind::EveryHours;
    settings.scheduleHours = hours;
    return settings;
}

TEST(ScheduleTest, TimeOfDayReadsOnlyHoursAndMinutesOfADay)
{
    // An hour may have one digit, as in "7:05" (7 * 60 + 5 = 425), but minutes need two, so "12:5"
    // gives nothing. A trailing space is refused too.
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {
        {"20:00", 20 * 60}, {"7:05", 7 * 60 + 5}, {"00:00", 0},  {"23:59", 23 * 60 + 59},
        {"24:00", {}},      {"12:60", {}},        {"12:5", {}},  {"1200", {}},
        {"", {}},           {":30", {}},          {"-1:30", {}}, {"12:30 ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTimeOfDay(c.text), c.minutes) << c.text;
}

TEST(ScheduleTest, DailyRunIsDueAtTheNextTimeOfDayAfterTheLastRun)
{
    FixedClock clock(local(2026, 5, 10, 12, 0));
    const std::int64_t now = clock.now();
    // Ran yesterday evening: due this evening.
    EXPECT_EQ(nextScheduledRun(daily("20:00"), local(2026, 5, 9, 20, 0), now, clock), local(2026, 5, 10, 20, 0));
    // Ran this morning at its hour: due tomorrow morning.
    EXPECT_EQ(nextScheduledRun(daily("08:30"), local(2026, 5, 10, 8, 30), now, clock), local(2026, 5, 11, 8, 30));
    // Across the end of a month and of a year.
    EXPECT_EQ(nextScheduledRun(daily("06:00"), local(2026, 12, 31, 7, 0), local(2027, 1, 1, 5, 0), clock),
              local(2027, 1, 1, 6, 0));
    // 2028 is a leap year, so the day after 28 February is the 29th and not 1 March.
    EXPECT_EQ(nextScheduledRun(daily("06:00"), local(2028, 2, 28, 7, 0), local(2028, 2, 29, 5, 0), clock),
              local(2028, 2, 29, 6, 0));
}

TEST(ScheduleTest, RunMissedWhileNothingRanIsDueAtOnce)
{
    FixedClock clock(local(2026, 5, 12, 9, 0));
    const std::int64_t now = clock.now();
    // The computer was off at 20:00 on the 10th and the 11th: one run, due before now.
    const auto daySchedule = nextScheduledRun(daily("20:00"), local(2026, 5, 9, 20, 0), now, clock);
    ASSERT_TRUE(daySchedule);
    EXPECT_LE(*daySchedule, now);
    // The last run was seven hours ago with an interval of six, so the run fell due one hour
    // before now.
    const auto hourSchedule = nextScheduledRun(everyHours(6), now - 7 * 3600, now, clock);
    ASSERT_TRUE(hourSchedule);
    EXPECT_LE(*hourSchedule, now);
}

TEST(ScheduleTest, EveryHoursCountsFromTheLastRun)
{
    FixedClock clock(1'800'000'000);
    // One of the three hours has already passed since the last run, which leaves two from now.
    EXPECT_EQ(nextScheduledRun(everyHours(3), 1'800'000'000 - 3600, 1'800'000'000, clock), 1'800'000'000 + 2 * 3600);
}

TEST(ScheduleTest, ClockSetBackCountsFromNowSoTheScheduleNeverStalls)
{
    FixedClock clock(1'800'000'000);
    // Counted from this last run, the next one would be more than 40 days away.
    const std::int64_t future = 1'800'000'000 + 40 * 24 * 3600;
    EXPECT_EQ(nextScheduledRun(everyHours(2), future, 1'800'000'000, clock), 1'800'000'000 + 2 * 3600);
    const auto day = nextScheduledRun(daily("20:00"), future, 1'800'000'000, clock);
    ASSERT_TRUE(day);
    EXPECT_GT(*day, 1'800'000'000);
    // The next 20:00 is at most a day ahead, and a day on which the clocks go back has 25 hours.
    EXPECT_LE(*day, 1'800'000'000 + 25 * 3600);
}

TEST(ScheduleTest, NoScheduleOrAnUnreadableOneIsNeverDue)
{
    FixedClock clock(1'800'000'000);
    // The last run is at 0, long past, so a schedule that could be read would be due here.
    EXPECT_FALSE(nextScheduledRun(CompanionSettings{}, 0, 1'800'000'000, clock));
    EXPECT_FALSE(nextScheduledRun(daily("25:00"), 0, 1'800'000'000, clock));
    EXPECT_FALSE(nextScheduledRun(everyHours(0), 0, 1'800'000'000, clock));
}

// Run in a zone with daylight saving too (the test list names this suite): the days the
// clocks change keep the chosen hour.
TEST(ScheduleTest, DaysOfTwentyThreeOrTwentyFiveHoursKeepTheChosenHour)
{
    FixedClock clock(0);
    // 00:30 is just past the chosen 00:10, so the next run falls on the following day, across the
    // clock change. Adding a fixed 24 hours to 00:10 would land on 01:10 in March and on 23:10 in
    // October.
    for (const auto& since : {local(2026, 3, 29, 0, 30), local(2026, 10, 25, 0, 30)}) {
        const auto next = nextScheduledRun(daily("00:10"), since, since + 48 * 3600, clock);
        ASSERT_TRUE(next);
        const os::LocalTime shown = clock.toLocal(*next);
        EXPECT_EQ(shown.hour * 60 + shown.minute, 10);
        EXPECT_GT(*next, since);
        EXPECT_LT(*next, since + 26 * 3600);
    }
}

TEST(ScheduleTest, ReminderWhenNoCompletionForTheDaysGiven)
{
    const std::int64_t now = 1'800'000'000;
    const std::int64_t day = 24 * 3600;
    // The limit is inclusive: six days are too few and exactly seven are enough. Having no
    // completion at all counts as due, while a limit of 0 days turns the reminder off in both
    // cases.
    EXPECT_FALSE(reminderDue(now - 6 * day, 7, now));
    EXPECT_TRUE(reminderDue(now - 7 * day, 7, now));
    EXPECT_TRUE(reminderDue(std::nullopt, 7, now));
    EXPECT_FALSE(reminderDue(std::nullopt, 0, now));
    EXPECT_FALSE(reminderDue(now - 100 * day, 0, now));
}

class ScheduleStateTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::unique_ptr<os::FileSystem> fs = os::makeNativeFileSystem();
};

TEST_F(ScheduleStateTest, SinceIsKeptInItsOwnFileAndFolder)
{
    const std::string path = nativeText(tmp.path() / "state/Nimbra/schedule.ini");
    // Each step uses a new ScheduleState, so the value can only come back through the file.
    EXPECT_FALSE(ScheduleState(*fs, path).since());
    ScheduleState(*fs, path).setSince(1'800'000'123);
    EXPECT_EQ(ScheduleState(*fs, path).since(), 1'800'000'123);
    // A value that is not a number reads like a missing one.
    writeFile(tmp.path() / "state/Nimbra/schedule.ini", "[Schedule]\nSince=soon\n");
    EXPECT_FALSE(ScheduleState(*fs, path).since());
}

}  // namespace
}  // namespace nimbra::test
