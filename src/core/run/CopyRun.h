#pragma once

#include <string>

namespace nimbra {

class CopyLog;
class CopySettings;
class UiPort;
struct RunState;

namespace os {
class Clock;
class FileSystem;
}  // namespace os

// How a run ended, for front ends that report it (the command line's exit status).
enum class RunOutcome {
    Completed,              // normal end, every walk ran to its end
    CompletedWithFailures,  // normal end, but a walk stopped on a failure it reported
    Refused,                // a folder check or a missing script file ended the run
    Error,                  // a platform error (conversion, log file, script read) ended it
    Aborted,                // the stop button or the confirmation's abort
    Cancelled,              // the start question or the create-folder question answered no
};

// What the "コピー開始" command does: one job with the settings as they stand, or the
// jobs of the script file in script mode.
class CopyRun {
public:
    CopyRun(CopySettings& settings, RunState& state, os::FileSystem& fs, os::Clock& clock, UiPort& ui, CopyLog& log);

    RunOutcome start();
    // The stop button: only sets AbortRequested.
    void requestStop();

    // Jobs write nothing and flush nothing; the log shows what would be copied.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }

private:
    CopySettings& settings_;
    RunState& state_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    UiPort& ui_;
    CopyLog& log_;
    bool dryRun_ = false;
};

// Puts each folder box's text at the head of its history unless it is there already.
void pushFolderHistory(CopySettings& settings);

}  // namespace nimbra
