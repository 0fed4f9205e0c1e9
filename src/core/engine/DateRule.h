#pragma once

#include <cstdint>

namespace nimbra {

// What a source file is to the file of its name in the destination.
enum class Verdict {
    Copy,              // the source is newer, or as new with another size
    UpToDate,          // as new and as large
    DestinationNewer,  // the destination's file is newer: not copied, but told
};

// Two modification times are compared as moments (seconds since 1970 UTC), so that a
// change of the zone's offset never makes a newer file look older. Times closer than two
// seconds are one time: FAT keeps two-second steps. FAT also keeps local times, so a FAT
// disk moved between zones or across a change of daylight saving shows every date one
// hour off: with equal sizes that hour counts as no difference.
Verdict compareWithDestination(std::int64_t sourceSeconds, std::int64_t sourceSize, std::int64_t destinationSeconds,
                               std::int64_t destinationSize, bool destinationKeepsLocalTimes);

// The moment before `seconds` that still compares older than it.
constexpr std::int64_t kOneDateStep = 2;

}  // namespace nimbra
