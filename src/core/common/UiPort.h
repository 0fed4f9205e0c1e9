#pragma once

#include "core/common/FileDate.h"
#include "core/common/Wakeup.h"
#include "core/texts/Notices.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nimbra {

// What the copy confirmation shows: the overwrite form when the destination exists,
// else the new-file form.
struct ConfirmQuestion {
    bool overwrite = false;
    std::string fileName;  // name part of the source path
    // The source's path below the job's source folder: of many files of one name only the
    // folder tells which one is meant.
    std::string pathInJob;
    std::string sourcePath;
    std::string destinationPath;
    std::int64_t sourceSize = 0;
    FileDate sourceDate;
    std::int64_t destinationSize = 0;
    FileDate destinationDate;
};

// The four buttons of the confirmation; Skip also stands for Escape and the close box.
enum class ConfirmAnswer { Yes, YesToAll, Skip, Abort };

// What the walk decided for one file. In a dry run, Copied means "would be copied".
enum class FileDecision {
    Copied,
    UpToDate,  // the destination's file is as new
    Filtered,  // a new file not wanted, or the date or the extension filter passed over it
    Declined,  // the confirmation was answered "no"
    Failed,    // it could not be read or put in place
    // Not copied: the destination's file is newer. Told to every front end, as it may be
    // a change made in the backup, or a source put back from an older copy.
    DestinationNewer,
};

// What a run did with the files it walked, for its end report; a dry run counts what it
// would have copied.
struct RunNumbers {
    std::int64_t copied = 0;
    std::int64_t upToDate = 0;
    std::int64_t skipped = 0;  // by the new-files switch, a filter or an answer
    std::int64_t failed = 0;
    std::int64_t destinationNewer = 0;
    std::int64_t keptVersions = 0;
};

// "Copied 2, up to date 5, skipped 1, failed 0", then what is there of the others.
std::string numbersText(const RunNumbers& numbers);

// What a run tells the front end that shows it: facts, never pixels or wording. Each
// front end turns them into its own panels, boxes or terminal lines.
//
// Threads: the interface thread alone; the worker never calls a front end.
class UiPort {
public:
    virtual ~UiPort() = default;

    // Entries the walk has looked at so far in this run.
    virtual void searchCountChanged(std::int64_t count) = 0;
    // Entries of the folders listed so far in this run: the searched count against it is
    // how far the run is, as far as it can be known without a walk ahead.
    virtual void entriesFound(std::int64_t count) { (void)count; }
    // A file's transfer begins.
    virtual void fileStarted(const std::string& name, std::int64_t size) = 0;
    virtual void fileProgress(std::int64_t bytesDone) { (void)bytesDone; }
    // A copy is read back from its medium to be checked; its progress follows as a file's.
    virtual void readBackStarted(const std::string& path, std::int64_t size) { fileStarted(path, size); }
    // Files copied so far in this run.
    virtual void copyCountChanged(std::int64_t count) = 0;
    // The file's gauge in percent, clamped to 0..100 by the front end; `promptly`: the
    // person should see this value itself, not only a later one.
    virtual void gaugeChanged(int percent, bool promptly) = 0;
    // Lets the front end react during long work (and its stop button set AbortRequested).
    virtual void processEvents() = 0;
    // A sound on its own (a stopped transfer); notices bring their own.
    virtual void playSound(Sound sound) = 0;
    // Shows a notice and returns the answer to its buttons.
    virtual Answer notify(const Notice& notice) = 0;
    virtual ConfirmAnswer askConfirm(const ConfirmQuestion& question) = 0;

    // The job lock: toolbar, options dialog and start command unavailable while locked.
    virtual void setJobLock(bool locked) = 0;
    virtual void clearLog() = 0;
    virtual void appendLogWindow(const std::string& line) = 0;

    // A problem the run goes on after (a folder it could not read). It is in the log
    // already; a front end without a log window shows it too.
    virtual void reportProblem(const std::string& text) { (void)text; }
    // A fact the run goes on after that fails nothing (a source that changed while it was
    // copied, a disk that does not keep dates). It is in the log already; a front end
    // without a log window shows it too.
    virtual void reportWarning(const std::string& text) { (void)text; }

    // The interface thread waits for the worker (a flush to the medium, a span the disk
    // holds up) until `ended()` holds, and the front end keeps answering meanwhile: the
    // window runs its events, the terminal blocks. `ended` is asked on this thread, at
    // first and after each wake of `wakeup`. The one way a front end waits.
    virtual void waitUntil(const std::function<bool()>& ended, Wakeup& wakeup) { wakeup.block(ended); }

    // A file the walk decided on, with its line in the log's form. `logged`: the same line
    // goes to the log next. Files found up to date are told only to a front end that
    // lists every decision.
    virtual void fileDecided(FileDecision decision, std::int64_t size, const std::string& line, bool logged)
    {
        (void)decision, (void)size, (void)line, (void)logged;
    }
    virtual bool listsEveryDecision() const { return false; }
    // The front end shows the log's lines as the log file holds them, for programs to read.
    virtual bool showsLogFileLines() const { return false; }

    // The run's end notice; a front end that has room for them shows the numbers beside it.
    virtual Answer runEnded(const Notice& notice, const RunNumbers& numbers)
    {
        (void)numbers;
        return notify(notice);
    }
};

}  // namespace nimbra
