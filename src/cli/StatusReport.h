#pragma once

#include "core/settings/DestinationRecords.h"

#include <string>
#include <vector>

namespace nimbra::os {
class Clock;
}

namespace nimbra::cli {

// What --status prints: for each destination folder a job completed into, when it last
// did (in local time), how it went and the disk the folder was on; a line of its own when
// no job has completed anywhere yet.
std::string statusReport(const std::vector<DestinationRecord>& records, os::Clock& clock);

}  // namespace nimbra::cli
