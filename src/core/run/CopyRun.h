#pragma once

#include "core/common/UiPort.h"
#include "core/engine/Checkpoint.h"
#include "core/log/CopyLog.h"

#include <string>

namespace nimbra {

class CopySettings;
class Session;
class UiPort;

// How a run ended, for front ends that report it (the command line's exit status).
enum class RunOutcome {
    Completed,              // normal end, every walk ran to its end
    CompletedWithFailures,  // normal end, but a walk stopped on a failure it reported
    Refused,                // a folder check or a missing script file ended the run
    Error,                  // a platform error (conversion, log file, script read) ended it
    Aborted,                // the stop button or the confirmation's abort
    Cancelled,              // the start question, or a question about the destination, answered no
};

// What a job does when its destination folder is gone, or lies on another disk than when
// a job last completed there: an unplugged disk must not turn into a copy on the system disk.
enum class NewDestinationRule {
    Ask,     // asks, unless the job runs unattended (a script line's run mode 0): refuses then
    Refuse,  // refuses the job and creates nothing (a run that answers every question itself)
    Accept,  // the person has said that the new place is right
};

// The exit status of a program that ended with a run: 0 completed, 1 completed with
// failures, 2 refused or ended by an error, 3 stopped or cancelled.
int exitStatusOf(RunOutcome outcome);

// What the "コピー開始" command does: one job with the settings as they stand, or the
// jobs of the script file in script mode.
//
// Threads: the interface thread; requestStop on any thread.
class CopyRun {
public:
    CopyRun(Session& session, UiPort& ui);
    // Waits for what a stop left running and tells a medium that refused its checkpoint:
    // the program never ends before its checkpoints.
    ~CopyRun();
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    // Waits first for what an earlier stop left running.
    RunOutcome start();
    // The stop button: asks the run to stop, from any thread. The run then ends without
    // waiting for the medium: its checkpoint goes on on the session's worker.
    void requestStop();
    // Waits for what a stop left running and reports a medium that refused a checkpoint.
    // The next start and the end of the run do so themselves.
    void finishBackgroundWork();

    // Jobs ask nothing, write nothing and flush nothing; the log shows what would be copied.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    void setNewDestinationRule(NewDestinationRule rule) { newDestinationRule_ = rule; }

    // What the last run did with its files, once it has ended.
    const RunNumbers& numbers() const { return numbers_; }

    // The log the jobs write, the one of the last job while no job runs.
    const CopyLog& log() const { return log_; }
    // A line of the front end's own, in the log window and in the job's log file while one
    // is open. Raises PlatformError when the file cannot be written.
    void appendLogLine(const std::string& line) { log_.appendLogLine(line, line); }

private:
    Session& session_;
    UiPort& ui_;
    CopyLog log_;
    bool dryRun_ = false;
    RunNumbers numbers_;
    NewDestinationRule newDestinationRule_ = NewDestinationRule::Ask;
    PendingCheckpoints checkpoints_;
};

// Puts each folder box's text at the head of its history unless it is there already.
void pushFolderHistory(CopySettings& settings);

}  // namespace nimbra
