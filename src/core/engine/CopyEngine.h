#pragma once

#include "core/common/FileDate.h"
#include "core/common/StagedFile.h"
#include "core/common/UiPort.h"
#include "core/engine/Checkpoint.h"
#include "core/engine/EntryResult.h"
#include "core/engine/FoldersAhead.h"
#include "core/engine/ReadBack.h"
#include "core/engine/StagingFolders.h"
#include "core/texts/Notices.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nimbra {

class CopiesAhead;
class CopySettings;
class SpanPump;
struct InFlightCopy;
class UiPort;
class Worker;
struct RunState;
struct ConfirmQuestion;
enum class FileDecision;

namespace os {
class Clock;
}

// The three ways the engine reaches its optional gates and its log.
struct EngineHooks {
    std::function<bool(const std::string& sourcePath)> checkExtension;
    std::function<bool(const ConfirmQuestion& question)> confirmCopy;
    // The line as the log file holds it, and as the front end shows it.
    std::function<void(const std::string& line, const std::string& shown)> appendLogLine;
};

// What stands at a file's name in the destination, as the decisions see it.
struct DestinationEntry {
    os::FileStatus status;  // of the name itself, links not followed
    bool present = false;   // something the copy would replace
    bool folder = false;
    bool writable = true;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool hasDate = false;
};

// One level of the destination as the walk goes down: opened when it exists, made when
// the first file needs it.
struct DestinationLevel {
    DestinationLevel* parent = nullptr;
    std::string name;                  // its entry in the parent
    std::string path;                  // with a trailing separator, for texts
    std::uint32_t permissions = 0777;  // of the source folder it stands for
    std::shared_ptr<os::Folder> folder;
    std::error_code openError;  // why the folder could not be opened or made
    std::uint64_t device = 0;   // of the file system holding the folder, once a copy needs it
    bool deviceKnown = false;
    bool makeTried = false;
    bool leftoversRemoved = false;
    // The source files of this level by their lower-cased names: a destination that
    // ignores case would make two of them one file.
    std::unordered_map<std::string, std::string> foldedNames;
    // On a remote destination, the folder's listing, read at the first look-up; none
    // when it could not be read, and the names are then looked up one by one.
    std::unique_ptr<ListedFolder> listing;
    bool listingTried = false;
    // Its subfolders read ahead of the walk, where files move ahead too.
    std::unique_ptr<FoldersAhead> foldersAhead;
    // Where this level's replaced files are kept in this run's versions folder.
    std::shared_ptr<os::Folder> versions;
    std::error_code versionsError;
    bool versionsTried = false;
};

// The folder at a job's destination root that holds the files copies replaced, one
// folder per run named by its start.
inline constexpr const char* kVersionsFolder = ".nimbra-versions";
// "YYYY-MM-DD_HHMMSS" of a moment in local time: the name of a run's versions folder.
std::string versionsRunName(std::int64_t seconds, os::Clock& clock);
// The moment a run's versions folder stands for; nothing for any other name.
std::optional<std::int64_t> versionsRunTime(const std::string& name, os::Clock& clock);

struct FileIdHash {
    std::size_t operator()(const os::FileId& id) const noexcept
    {
        return std::hash<std::uint64_t>()(id.inode * 31 + id.device);
    }
};

// One file handed to the transfer.
struct CopyRequest {
    std::string sourcePath;
    std::string destinationPath;
    std::string name;
    os::Folder* sourceFolder = nullptr;
    DestinationLevel* destination = nullptr;
    os::FileId sourceId;  // the file that was decided on
    std::uint32_t permissions = 0644;
    std::int64_t sourceSize = 0;
    FileDate sourceDate;
    // The time the copy receives: the source's own time, or the bound's moment when it
    // lies outside the FileDate window.
    std::int64_t copyModified = 0;
    std::int32_t copyModifiedNanos = 0;
    std::int64_t destinationSize = 0;
    FileDate destinationDate;  // 0 when the destination file does not exist
    bool destinationExists = false;
    // A read-only destination file, or a folder of that name: it cannot be replaced.
    bool destinationBlocked = false;
    // Something stands at the destination's name that the copy replaces: a file, even one
    // whose date counts as no file, or a link.
    bool destinationPresent = false;
};

// Walks a source folder, decides every entry and copies what qualifies.
//
// New files are published with a provisional date older than their source's and get their
// own dates only at checkpoints, after their data is on the medium: a power cut can leave
// a copy incomplete, but never dated as if it were complete, so the next run copies it again.
class CopyEngine {
public:
    static constexpr std::int64_t kBlockSize = 8192;
    // Bytes moved at once, sized so that one span takes about kSpanMicroseconds;
    // progress is still accounted block by block.
    static constexpr std::int64_t kMinSpanBytes = 64 * 1024;
    static constexpr std::int64_t kMaxSpanBytes = 1024 * 1024;
    static constexpr std::int64_t kSpanMicroseconds = 50000;

    // `worker`: the session's, for a large file's spans, the checkpoints and the files
    // given up; `checkpoints`: the run's, which tells what a stop leaves untold.
    CopyEngine(const CopySettings& settings, RunState& state, os::FileSystem& fs, os::Clock& clock, UiPort& ui,
               Worker& worker, PendingCheckpoints& checkpoints, EngineHooks hooks);
    // Whatever is still moving ahead of the walk is stopped and discarded.
    ~CopyEngine();
    CopyEngine(const CopyEngine&) = delete;
    CopyEngine& operator=(const CopyEngine&) = delete;

    // Walks one job's folder pair. The destination folder itself is never walked as
    // source, and no folder is entered twice on one path.
    EntryResult searchFolder(const std::string& source, const std::string& destination);

    // Whether this engine put any copy in place since it was made (the run then flushes);
    // a copy thrown away on a stop or a failure needs no flush.
    bool wroteAnything() const { return wroteAnything_; }
    // Folders the walk could not read; each was reported when it was met.
    int unlistedFolders() const { return unlistedFolders_; }
    // Files not copied because the destination cannot hold their names, or would make
    // two of them one file.
    int refusedNames() const { return refusedNames_; }
    // Files that failed and were told while the walk went on past them, the copies that
    // did not read back as their sources among them.
    int failedFiles() const { return failedFiles_; }
    // The destination paths of the copies that did not read back as their sources.
    const std::vector<std::string>& unverifiedFiles() const { return unverifiedFiles_; }
    // The files passed over and the replaced files kept, told or not (copies and failures
    // are counted above and in the run's state).
    const RunNumbers& passedOver() const { return passedOver_; }
    // Puts what was written since the last checkpoint on the medium and gives the new
    // copies their dates, and tells when the medium refused. Called at the end of every
    // job, abort and errors included. After a stop it does not wait: the checkpoint goes
    // on in the background. With Switch::Verify, the copies are then read back and each
    // one that differs from its source is told as a failed file.
    std::optional<CheckpointFailure> finishDurably() { return checkpoint(true); }
    // Decides as usual but asks and writes nothing; only what would be copied is logged and counted.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    // Keeps each file a copy replaces in the job's versions folder, in the run folder of
    // this name; empty: replaced files are not kept.
    void keepVersionsIn(std::string runFolder) { versionsRun_ = std::move(runFolder); }
    // Removes the runs of the job's versions folder older than `days` days, and nothing
    // else; the number of run folders removed.
    int pruneVersions(int days);

private:
    EntryResult walk(os::Folder& source, const std::string& sourcePath, DestinationLevel& destination);
    EntryResult enterFolder(os::Folder& source, const std::string& sourcePath, DestinationLevel& destination,
                            const os::ListedEntry& item, EntryResult decision);
    EntryResult checkEntry(os::Folder& source, const std::string& sourcePath, DestinationLevel& destination,
                           const os::ListedEntry& entry);
    EntryResult checkFolderEntry(const os::ListedEntry& entry, DestinationLevel& destination);
    EntryResult copyOneFile(const CopyRequest& request, std::optional<FileDecision>& decision);
    bool passesFilters(const CopyRequest& request);
    EntryResult afterTransfer(const CopyRequest& request, EntryResult result, std::optional<FileDecision>& decision);
    EntryResult tellOutcome(const CopyRequest& request, EntryResult result, std::optional<FileDecision> decision,
                            const std::string& sourceFolder, const std::string& destinationFolder);
    void countCopy(const CopyRequest& request, const os::FileId& written, bool sourceChanged);
    // Files moved ahead of the walk on a remote destination (CopiesAhead).
    bool movesAhead(const CopyRequest& request);
    bool handAhead(const CopyRequest& request, const std::string& sourcePath, DestinationLevel& level);
    void retireEnded();
    bool retireHead();
    bool settleAhead();
    void settleBeforeLookingUp(DestinationLevel& level, const std::string& name);
    EntryResult retire(InFlightCopy& copy);
    EntryResult publishAhead(InFlightCopy& copy);
    bool nameAhead(InFlightCopy& copy, std::error_code& error);
    bool placeStaged(const std::shared_ptr<os::Folder>& written, const std::string& temporary, os::Folder& target,
                     const std::string& name, std::error_code& error);
    std::shared_ptr<StagingFolders> stagingFor(DestinationLevel& level);
    void endStaging();
    void abandonAhead(bool headStopped);
    EntryResult pretendTransfer(const CopyRequest& request);
    std::unique_ptr<os::Reader> openDecidedSource(const CopyRequest& request, std::error_code& error);
    std::string logLine(const CopyRequest& request, bool destinationExisted, bool fileForm = false) const;
    void appendLogLine(const std::string& line) { hooks_.appendLogLine(line, line); }
    bool passesDateFilter(FileDate sourceDate);
    EntryResult transfer(const CopyRequest& request);
    void reportUnlistedFolder(const std::string& path, const std::error_code& error);
    const std::string* rememberFoldedName(DestinationLevel& level, const std::string& name);
    std::optional<std::string> clashingSource(DestinationLevel& level, const std::string& sourcePath,
                                              const std::string& name, const std::string* foldedTwin,
                                              const os::FileStatus& destination);
    EntryResult refuseClash(const CopyRequest& request, const std::string& otherSourcePath);
    FileDate displayDate(std::int64_t seconds) const;
    bool listsExactName(DestinationLevel& level, const std::string& name);
    DestinationEntry lookAtDestination(DestinationLevel& level, const std::string& name);
    const ListedFolder* listingOf(DestinationLevel& level);
    void readFoldersAhead(DestinationLevel& level);
    void setEffectiveTimes(CopyRequest& request, const os::FileStatus& source);
    void showSearchCount();

    struct Staging {
        std::unique_ptr<os::Writer> writer;
        std::string temporary;  // empty for a file without a name
        os::FileId id;          // of the file written
    };
    enum class Moved { Complete, ReadFailed, WriteFailed, Aborted };
    enum class Published { Yes, Failed, LinkUnavailable };
    Staging stage(os::Folder& folder, bool replacing, std::uint32_t permissions, std::error_code& error);
    Published publish(Staging& staging, const CopyRequest& request, os::Folder& folder, bool sourceChanged,
                      std::error_code& error);
    void discard(Staging& staging, os::Folder& folder);
    Moved moveBytes(SpanPump& spans, std::int64_t sourceSize, std::error_code& error);
    os::Folder* openDestination(DestinationLevel& level);
    void removeLeftovers(DestinationLevel& level);
    void removeLeftover(os::Folder& folder, const std::string& name, os::EntryKind kind, bool link);
    os::Folder* openVersions(DestinationLevel& level);
    bool keepReplacedFile(const CopyRequest& request, os::Folder& folder, std::error_code& error);
    bool removeTree(os::Folder& parent, const std::string& name);
    DestinationLevel& destinationLevelOf(const std::string& folder,
                                         std::vector<std::unique_ptr<DestinationLevel>>& chain);
    EntryResult unreadableSource(const std::string& path, const std::error_code& error);
    EntryResult writeFailed(const std::string& path, const std::error_code& error, bool endsJob = false);
    EntryResult nameTakenMeanwhile(const std::string& path);
    bool keepsGoing() const;
    bool deferToTheJobsEnd(const std::string& sourceFolder, const std::string& name,
                           const std::string& destinationFolder);
    EntryResult tellFailure(EntryResult result);
    EntryResult retryFailedFiles();
    void rememberNewCopy(const CopyRequest& request, const os::FileId& written, bool dated);
    std::uint64_t deviceOf(DestinationLevel& level);
    // `dated`: the copy was put on the medium before it was named, and carries its date.
    void oweDate(std::shared_ptr<os::Folder> folder, std::uint64_t device, const CopyRequest& request,
                 const os::FileId& written, bool dated);
    // `jobEnds`: else the dates it sets reach the medium with the next checkpoint's data.
    std::optional<CheckpointFailure> checkpoint(bool jobEnds);
    std::optional<CheckpointFailure> settleCheckpoint();
    void readDestinationVolume(os::Folder& root);
    void tellChangedSource(const CopyRequest& request);
    void tellUnkeptDates();
    void checkCopies(std::vector<WrittenCopy> copies);
    void tellUnverified(const ReadBackFailure& failure);
    bool verifies() const;
    std::unique_ptr<os::Reader> hashedIfVerifying(std::unique_ptr<os::Reader> reader,
                                                  std::shared_ptr<ContentHash>& hash) const;
    void keepForReadBack(const CopyRequest& request, std::shared_ptr<os::Folder> folder, const os::FileId& written,
                         const ContentHash* hash);
    bool checkpointDue() const;

    const CopySettings& settings_;
    RunState& state_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    UiPort& ui_;
    Worker& worker_;
    PendingCheckpoints& checkpoints_;
    EngineHooks hooks_;
    char sep_;
    std::vector<os::FileId> walkPath_;
    std::string sourceRoot_;  // the job's source folder, with its trailing separator
    std::string destinationPath_;
    os::FileId destinationRoot_;
    bool destinationRootKnown_ = false;
    bool destinationKeepsLocalTimes_ = false;
    // Reached over a network or through FUSE, where the checkpoint's flush of the whole
    // file system may not reach the medium.
    bool destinationRemote_ = false;
    bool unkeptDatesTold_ = false;
    // Files this job wrote, by the source file each was copied from.
    std::unordered_map<os::FileId, std::string, FileIdHash> writtenFrom_;
    // Sources dated outside what every disk can hold are given the nearest bound.
    std::int64_t earliestTime_ = 0;
    std::int64_t latestTime_ = 0;
    bool wroteAnything_ = false;
    bool dryRun_ = false;
    std::string versionsRun_;
    bool listsEveryDecision_ = false;
    bool showsLogFileLines_ = false;
    bool unnamedFilesUsable_ = true;
    int unlistedFolders_ = 0;
    int refusedNames_ = 0;
    int failedFiles_ = 0;
    RunNumbers passedOver_;
    void countPassedOver(FileDecision decision);

    // The failure of the file at hand, until it is told.
    struct FileFailure {
        Notice notice;      // its box, when it stops the walk
        std::string path;   // the file it names
        std::string cause;  // the system's reason, in words
        bool endsJob;       // nothing more can be written
        bool retriable;     // another try may copy it
    };
    std::optional<FileFailure> failure_;
    struct FailedFile {
        std::string sourceFolder;  // with its trailing separator
        std::string name;
        std::string destinationFolder;
    };
    std::vector<FailedFile> failedOnce_;
    bool retrying_ = false;
    TemporaryNames temporaryNames_;
    std::int64_t spanBytes_ = kMinSpanBytes;

    // Where more than one thread moves files (a remote destination), new files move ahead
    // of the walk; a failure or a stop met while retiring them ends the walk with this.
    std::unique_ptr<CopiesAhead> ahead_;
    bool movingAhead_ = false;
    std::optional<EntryResult> aheadStop_;
    // This job's staging folders, made when the first file moves ahead, and the folders
    // (by path) that a rename from them could not reach.
    std::shared_ptr<StagingFolders> staging_;
    std::unordered_set<std::string> unstagedFolders_;
    NamesLeftBehind namesLeftBehind_;

    std::vector<OwedDate> owedDates_;
    // The copies put in place since the last checkpoint, to be read back after it.
    std::vector<WrittenCopy> copiesToCheck_;
    // Those of the checkpoint under way, read back once it has ended.
    std::vector<WrittenCopy> copiesInCheckpoint_;
    std::vector<std::string> unverifiedFiles_;
    std::int64_t bytesSinceCheckpoint_ = 0;
    std::int64_t lastCheckpointMicros_ = 0;
};

// The reason of a failed write in words: a full disk only when it is one.
std::string failureCause(const std::error_code& error, bool fatDestination = false);
// The box of a failed write: the reason first, then the file.
Notice writeFailureNotice(const std::string& path, const std::error_code& error, bool fatDestination = false);

// The date filter's day, "Y/M/D" as typed (blanks around each number allowed); nothing
// when it is no day.
std::optional<FileDate> readFilterDay(const std::string& text);
// The same for a run, which cannot go on without it: raises "'…' は日付ではありません".
FileDate parseFilterDay(const std::string& text);

}  // namespace nimbra
