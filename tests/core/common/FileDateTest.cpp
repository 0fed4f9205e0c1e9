/*
 * Checks file dates packed into one integer, their conversion from parts and from clock time, and
 * the texts shown for dates and sizes. Seconds are kept in steps of two, and a date outside the
 * packed range gives no value.
 */
#include "support/TempDir.h"

#include "core/common/FileDate.h"
#include "os/Clock.h"

namespace nimbra::test {
namespace {

TEST(FileDateTest, PacksTheLocalDateInTwoSecondSteps)
{
    auto date = FileDate::fromParts(2004, 5, 6, 9, 8, 7);
    ASSERT_TRUE(date);
    // The year counts from 1980, so 2004 is 24, and 7 seconds become 7 / 2 = 3, read back as 6.
    // Seven bits of year end at 127, which is 2107.
    EXPECT_EQ(date->packed, (24u << 25) | (5u << 21) | (6u << 16) | (9u << 11) | (8u << 5) | 3u);
    EXPECT_EQ(date->second(), 6);
    EXPECT_EQ(FileDate::fromParts(2004, 5, 6, 9, 8, 6), date);  // same two-second step
    EXPECT_FALSE(FileDate::fromParts(1979, 12, 31, 23, 59, 59));
    EXPECT_FALSE(FileDate::fromParts(2108, 1, 1, 0, 0, 0));
    EXPECT_TRUE(FileDate::fromParts(2107, 12, 31, 23, 59, 58));
    // Out of range, fromDay gives the default date, not an empty result.
    EXPECT_EQ(FileDate::fromDay(1979, 1, 1), FileDate{});
    // Unsigned: 2044 and later stay newer than earlier dates.
    EXPECT_GT(*FileDate::fromParts(2050, 1, 1, 0, 0, 0), *FileDate::fromParts(2043, 12, 31, 0, 0, 0));
}

TEST(FileDateTest, RoundTripsThroughTheClock)
{
    // The second is even, since an odd one would not come back unchanged.
    std::int64_t t = localTime(2004, 5, 6, 9, 8, 8);
    auto date = FileDate::fromTime(t, os::systemClock());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->toTime(os::systemClock()), t);
    EXPECT_FALSE(FileDate::fromTime(localTime(1975, 1, 1), os::systemClock()));
}

TEST(DisplayFormatTest, SizeAndDateTexts)
{
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, " 0"},        {999, " 999"},           {1000, " 1,000"},
        {1234, " 1,234"}, {1234567, " 1,234,567"}, {5368709120LL, " 5,368,709,120"}};
    for (auto [size, text] : sizes)
        EXPECT_EQ(sizeText(size), text);
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 5, 6, 9, 8, 7)), "2004/05/06 9:08:06");
    // Exactly midnight shows the date alone.
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 5, 6, 0, 0, 0)), "2004/05/06");
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 12, 31, 23, 0, 0)), "2004/12/31 23:00:00");
}

}  // namespace
}  // namespace nimbra::test
