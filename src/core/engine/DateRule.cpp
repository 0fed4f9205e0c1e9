/*
 * Decides from two files' times and sizes whether the source is copied, testing near-equal times
 * first, then a shift of one hour, and only then which is newer.
 */
#include "core/engine/DateRule.h"

namespace nimbra {
namespace {

constexpr std::int64_t kHour = 3600;

bool closerThanOneStep(std::int64_t difference) { return difference > -kOneDateStep && difference < kOneDateStep; }

}  // namespace

Verdict compareWithDestination(std::int64_t sourceSeconds, std::int64_t sourceSize, std::int64_t destinationSeconds,
                               std::int64_t destinationSize, bool destinationKeepsLocalTimes)
{
    const std::int64_t difference = sourceSeconds - destinationSeconds;
    const bool sameSize = sourceSize == destinationSize;
    if (closerThanOneStep(difference))
        return sameSize ? Verdict::UpToDate : Verdict::Copy;
    // With equal sizes, a difference of 3601 seconds passes, as 3601 - 3600 = 1; 3602 leaves 2, a
    // full step, and gives Copy.
    if (destinationKeepsLocalTimes && sameSize
        && (closerThanOneStep(difference - kHour) || closerThanOneStep(difference + kHour)))
        return Verdict::UpToDate;
    return difference > 0 ? Verdict::Copy : Verdict::DestinationNewer;
}

}  // namespace nimbra
