#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nimbra::os {
class Clock;
}

namespace nimbra {

// Packed MS-DOS date and time of a local last-write time: bits 25-31 year - 1980,
// 21-24 month, 16-20 day, 11-15 hours, 5-10 minutes, 0-4 seconds / 2.
// Compared unsigned, so that dates from 2044 on stay newer than older ones.
struct FileDate {
    std::uint32_t packed = 0;

    auto operator<=>(const FileDate&) const = default;

    int year() const { return static_cast<int>(packed >> 25) + 1980; }
    int month() const { return static_cast<int>((packed >> 21) & 0x0F); }
    int day() const { return static_cast<int>((packed >> 16) & 0x1F); }
    int hour() const { return static_cast<int>((packed >> 11) & 0x1F); }
    int minute() const { return static_cast<int>((packed >> 5) & 0x3F); }
    int second() const { return static_cast<int>(packed & 0x1F) * 2; }

    // nullopt outside 1980..2107.
    static std::optional<FileDate> fromParts(int year, int month, int day, int hour, int minute, int second);
    static std::optional<FileDate> fromTime(std::int64_t secondsSinceEpoch, os::Clock& clock);
    // The calendar day at 00:00:00; 0 before 1980 or after 2107.
    static FileDate fromDay(int year, int month, int day);
    std::int64_t toTime(os::Clock& clock) const;
};

// " 1,234": a blank, then the digits grouped by ",".
std::string sizeText(std::int64_t size);
// "2004/05/06 9:08:07", or only "2004/05/06" at 00:00:00.
std::string dateText(FileDate date);
// An instant in local time as dateText writes it, to the second and always with its time.
std::string localTimeText(std::int64_t secondsSinceEpoch, os::Clock& clock);

}  // namespace nimbra
