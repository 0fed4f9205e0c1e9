#pragma once

#include "core/settings/CompanionSettings.h"
#include "core/settings/IniFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

namespace os {
class Clock;
class FileSystem;
}  // namespace os

// Minutes after midnight of "HH:MM" ("H:MM" too), or nullopt for any other text.
std::optional<int> parseTimeOfDay(std::string_view text);

// When the scheduled run is due: the first instant of the schedule after `since` (the
// last scheduled run, or when the schedule began to count). A due instant at or before
// `now` is a run missed while nothing ran, due at once. A `since` later than `now` (the
// clock was set back) counts as `now`, so that the schedule never stalls. Nullopt when
// there is no schedule or its time of day cannot be read.
std::optional<std::int64_t> nextScheduledRun(const CompanionSettings& settings, std::int64_t since, std::int64_t now,
                                             os::Clock& clock);

// Whether two settings give the same schedule (a change of it counts anew from its change).
bool sameSchedule(const CompanionSettings& first, const CompanionSettings& second);

// Whether the person is to be reminded that the job has not completed for `days` days;
// a job that never completed is overdue too. `days` 0 never reminds.
bool reminderDue(std::optional<std::int64_t> lastCompletion, int days, std::int64_t now);

// The instant the schedule counts from, kept in the state folder beside the remembered
// disks: it is what happened, not a choice of the person's.
class ScheduleState {
public:
    ScheduleState(os::FileSystem& fs, std::string path);

    std::optional<std::int64_t> since();
    // Raises PlatformError when the file cannot be written.
    void setSince(std::int64_t utcSeconds);

private:
    os::FileSystem& fs_;
    IniFile file_;
};

// <state folder>/Nimbra/schedule.ini; empty when the system gives no state folder.
std::string currentScheduleStatePath(char separator);

}  // namespace nimbra
