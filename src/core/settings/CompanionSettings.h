#pragma once

#include <string>

namespace nimbra {

// When the companion runs the job by itself; the numbers are those of the settings file.
enum class ScheduleKind { Off = 0, Daily = 1, EveryHours = 2 };

// What the companion (`nimbra --background`) does by itself, kept in the settings file's
// section "Companion" and written when its dialog is closed with OK.
struct CompanionSettings {
    bool startWithDesktop = false;
    ScheduleKind scheduleKind = ScheduleKind::Off;
    std::string scheduleTime = "20:00";  // "HH:MM", local time, for ScheduleKind::Daily
    int scheduleHours = 24;              // for ScheduleKind::EveryHours
    int reminderDays = 7;                // 0: never
    bool runWhenDiskArrives = false;     // run the job when its destination's disk is mounted
    bool ejectAfterDiskRun = false;
};

}  // namespace nimbra
