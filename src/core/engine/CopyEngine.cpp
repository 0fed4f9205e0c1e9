#include "core/engine/CopyEngine.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/common/Worker.h"
#include "core/engine/ConfirmCopy.h"
#include "core/engine/ContentHash.h"
#include "core/engine/CopiesAhead.h"
#include "core/engine/DateRule.h"
#include "core/engine/ExtensionFilter.h"
#include "core/engine/SpanPump.h"
#include "core/engine/StagingFolders.h"
#include "core/texts/Texts.h"
#include "os/Clock.h"
#include "os/Errors.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace nimbra {
namespace {

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

// Older than the source's own, so that a copy carrying it is copied again by the next run.
std::int64_t provisionalTime(const CopyRequest& request) { return request.copyModified - kOneDateStep; }

// Replays the 8192-byte blocks that moved bytes stand for: the gauge and the window's
// events every tenth block, a look at the stop after each.
class BlockReplay {
public:
    BlockReplay(UiPort& ui, const RunStop& stop, std::int64_t sourceSize)
        : ui_(ui), stop_(stop), sourceSize_(sourceSize)
    {
    }

    // The whole blocks up to `total` bytes; false on a stop.
    bool upTo(std::int64_t total)
    {
        while (total - accounted_ >= CopyEngine::kBlockSize) {
            accounted_ += CopyEngine::kBlockSize;
            if (!completeBlock())
                return false;
        }
        return true;
    }

    // The last part of a block, and the final read of 0 bytes, which counts as a block too.
    bool end(std::int64_t total)
    {
        if (total > accounted_ && !completeBlock())
            return false;
        return completeBlock();
    }

private:
    bool completeBlock()
    {
        ++blocks_;
        if (blocks_ % 10 == 0) {
            int percent = 0;
            if (sourceSize_ > 0)
                percent = static_cast<int>(std::min<std::int64_t>(
                    (blocks_ * CopyEngine::kBlockSize * 200 + sourceSize_) / (2 * sourceSize_), 1 << 30));
            if (percent != percentShown_) {
                ui_.gaugeChanged(percent, true);
                percentShown_ = percent;
            }
            ui_.processEvents();
        }
        return !stop_.requested();
    }

    UiPort& ui_;
    const RunStop& stop_;
    std::int64_t sourceSize_;
    std::int64_t blocks_ = 0;
    std::int64_t accounted_ = 0;
    int percentShown_ = 0;
};

// Checkpoints of the new copies' dates: whichever comes first.
constexpr std::size_t kCheckpointFiles = 4096;
constexpr std::int64_t kCheckpointBytes = 256LL << 20;
constexpr std::int64_t kCheckpointMicros = 5'000'000;

// Folders the run makes stay writable for the run itself, whatever their source allows.
constexpr std::uint32_t kOwnerAll = 0700;

// A link is never written through: it is replaced by the copy. One that leads to a file
// is decided on that file's date; any other counts as no file, and so does a name that
// cannot be looked at: the copy then meets the reason itself.
DestinationEntry entryOf(const os::FileStatus& there)
{
    DestinationEntry entry;
    entry.status = there;
    entry.folder = there.kind == os::EntryKind::Folder;
    entry.present = there.exists() && !entry.folder;
    entry.writable = there.writable();
    entry.size = there.size;
    entry.modified = there.modified;
    entry.hasDate = entry.present;
    return entry;
}

DestinationEntry lookAt(os::Folder* folder, const std::string& name)
{
    DestinationEntry entry;
    if (folder == nullptr)
        return entry;
    std::error_code ignored;
    os::FileStatus there = folder->status(name, os::Links::DoNotFollow, ignored);
    entry.status = there;
    if (there.kind == os::EntryKind::Link) {
        entry.present = true;
        os::FileStatus target = folder->status(name, os::Links::Follow, ignored);
        if (target.kind == os::EntryKind::File) {
            entry.size = target.size;
            entry.modified = target.modified;
            entry.hasDate = true;
        }
        return entry;
    }
    return entryOf(there);
}

}  // namespace

std::optional<FileDate> readFilterDay(const std::string& text)
{
    int parts[3] = {0, 0, 0};
    std::size_t yearDigits = 0;
    int count = 0;
    std::size_t i = 0;
    while (count < 3) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t start = i;
        long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9)
            value = value * 10 + (text[i++] - '0');
        if (i == start)
            return std::nullopt;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (count == 0)
            yearDigits = i - start;
        parts[count++] = static_cast<int>(value);
        if (count < 3) {
            if (i >= text.size() || text[i] != '/')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    // Only a year written with one or two digits is of this century; "0099" is the year 99.
    int year = yearDigits <= 2 ? parts[0] + 2000 : parts[0];
    int month = parts[1];
    int day = parts[2];
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int inMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > inMonth)
        return std::nullopt;
    return FileDate::fromDay(year, month, day);
}

FileDate parseFilterDay(const std::string& text)
{
    auto day = readFilterDay(text);
    if (!day)
        throw PlatformError(texts::format(texts::Id::NotADay, {text}));
    return *day;
}

CopyEngine::CopyEngine(const CopySettings& settings, RunState& state, os::FileSystem& fs, os::Clock& clock, UiPort& ui,
                       Worker& worker, PendingCheckpoints& checkpoints, EngineHooks hooks)
    : settings_(settings), state_(state), fs_(fs), clock_(clock), ui_(ui), worker_(worker), checkpoints_(checkpoints),
      hooks_(std::move(hooks)), sep_(fs.separator())
{
    if (!hooks_.checkExtension)
        hooks_.checkExtension = [this](const std::string& path) { return checkExtension(settings_, path, sep_); };
    if (!hooks_.confirmCopy)
        hooks_.confirmCopy = [this](const ConfirmQuestion& q) { return confirmCopy(settings_, state_, ui_, q, {}); };
    if (!hooks_.appendLogLine)
        hooks_.appendLogLine = [this](const std::string&, const std::string& shown) { ui_.appendLogWindow(shown); };
    listsEveryDecision_ = ui_.listsEveryDecision();
    showsLogFileLines_ = ui_.showsLogFileLines();
    // FAT holds no date before 1980: the earliest date a copy gets leaves room for its
    // provisional date one step before it.
    earliestTime_ = FileDate::fromDay(1980, 1, 1).toTime(clock_) + kOneDateStep;
    latestTime_ = FileDate::fromParts(2107, 12, 31, 23, 59, 58)->toTime(clock_);
    lastCheckpointMicros_ = clock_.steadyMicroseconds();
    ahead_ = std::make_unique<CopiesAhead>(worker_, fs_);
}

CopyEngine::~CopyEngine() = default;

EntryResult CopyEngine::searchFolder(const std::string& source, const std::string& destination)
{
    walkPath_.clear();
    const std::string sourcePath = withTrailing(source, sep_);
    sourceRoot_ = sourcePath;
    DestinationLevel root;
    root.path = withTrailing(destination, sep_);
    // A destination that is not there yet is made when the first copy needs it.
    root.folder = fs_.openFolder(destination, root.openError);
    destinationPath_ = root.path;
    destinationRootKnown_ = root.folder != nullptr;
    writtenFrom_.clear();
    aheadStop_.reset();
    std::error_code error;
    if (root.folder) {
        destinationRoot_ = root.folder->status(".", os::Links::Follow, error).id;
        readDestinationVolume(*root.folder);
    }
    auto folder = fs_.openFolder(source, error);
    if (!folder) {
        reportUnlistedFolder(sourcePath, error);
        showSearchCount();
        return EntryResult::Done;
    }
    walkPath_.push_back(folder->status(".", os::Links::Follow, error).id);
    struct StagingEnd {
        CopyEngine& engine;
        ~StagingEnd() { engine.endStaging(); }
    } stagingEnd{*this};
    const EntryResult result = walk(*folder, sourcePath, root);
    // A file moved ahead that ends the walk ends it as a file the walk copied itself.
    if (settleAhead())
        return EntryResult::Failed;
    return stopsWalk(result) || failedOnce_.empty() ? result : retryFailedFiles();
}

// The files still in the window (a walk ended by an exception) go before their folders.
void CopyEngine::endStaging()
{
    for (InFlightCopy& left : ahead_->abandon())
        ahead_->discard(*left.file);
    namesLeftBehind_.removeAll(worker_);
    if (staging_)
        staging_->removeAll();
    staging_.reset();
    unstagedFolders_.clear();
}

void CopyEngine::showSearchCount() { ui_.searchCountChanged(state_.searchCount); }

void CopyEngine::readDestinationVolume(os::Folder& root)
{
    std::error_code unknown;  // a file system that cannot be told is taken for a local disk
    const os::Volume volume = root.volume(unknown);
    destinationKeepsLocalTimes_ = volume.fat;
    destinationRemote_ = volume.remote;
    // Each call waits on the wire there: files move side by side. Locally one at a time is
    // faster, and the walk copies each file itself.
    const int threads = destinationRemote_ ? remoteWorkers(settings_) : 1;
    movingAhead_ = threads > 1;
    if (movingAhead_) {
        worker_.widen(static_cast<std::size_t>(threads));
        ahead_->setWidth(static_cast<std::size_t>(threads));
    }
}

// A folder that cannot be read is told and passed over: a listing is not a copy, so the
// walk goes on, but the run cannot end as if everything had been read.
void CopyEngine::reportUnlistedFolder(const std::string& path, const std::error_code& error)
{
    if (settleAhead())
        return;
    ++unlistedFolders_;
    const std::string text = texts::format(texts::Id::FolderUnreadable, {displayText(path), ioErrorText(error)});
    appendLogLine(text);
    ui_.reportProblem(text);
}

EntryResult CopyEngine::walk(os::Folder& source, const std::string& sourcePath, DestinationLevel& destination)
{
    if (state_.stop.requested()) {
        settleAhead();
        return EntryResult::Aborted;
    }
    readFoldersAhead(destination);
    std::error_code error;
    auto listing = source.list(error);
    if (!listing) {
        reportUnlistedFolder(sourcePath, error);
    } else {
        state_.foundCount += static_cast<std::int64_t>(listing->size());
        ui_.entriesFound(state_.foundCount);
    }
    os::ListedEntry item;
    int counter = 0;
    bool first = true;
    while (listing && listing->next(item)) {
        if (!first)
            ++counter;
        EntryResult result = checkEntry(source, sourcePath, destination, item);
        if (aheadStop_)
            return EntryResult::Failed;
        if (result == EntryResult::WalkNewFolder || result == EntryResult::WalkFolder) {
            EntryResult nested = enterFolder(source, sourcePath, destination, item, result);
            if (stopsWalk(nested))
                return nested;
            if (aheadStop_)
                return EntryResult::Failed;
        } else if (result != EntryResult::Done && result != EntryResult::NotHandedOn
                   && result != EntryResult::NameRefused) {
            return EntryResult::Failed;
        }
        if (first) {
            ++state_.searchCount;
            showSearchCount();
            first = false;
        } else {
            if (counter % 10 == 0) {
                showSearchCount();
                ui_.processEvents();
            }
            ++state_.searchCount;
        }
    }
    showSearchCount();
    return EntryResult::Done;
}

EntryResult CopyEngine::enterFolder(os::Folder& source, const std::string& sourcePath, DestinationLevel& destination,
                                    const os::ListedEntry& item, EntryResult decision)
{
    DestinationLevel nested;
    nested.parent = &destination;
    nested.name = item.name;
    nested.path = destination.path + item.name + sep_;
    nested.permissions = item.status.permissions;
    if (decision == EntryResult::WalkFolder) {
        std::optional<FoldersAhead::Fetched> fetched =
            destination.foldersAhead ? destination.foldersAhead->take(item.name) : std::nullopt;
        if (fetched) {
            nested.folder = std::move(fetched->folder);
            nested.openError = fetched->openError;
            nested.listing = std::move(fetched->listing);
            nested.listingTried = true;
        } else {
            nested.folder = destination.folder->openFolder(item.name, os::Links::DoNotFollow, nested.openError);
        }
        if (!nested.folder) {
            reportUnlistedFolder(nested.path, nested.openError);
            return EntryResult::Done;
        }
    }
    const std::string path = sourcePath + item.name + sep_;
    std::error_code error;
    auto folder = source.openFolder(item.name, os::Links::Follow, error);
    if (!folder) {
        reportUnlistedFolder(path, error);
        return EntryResult::Done;
    }
    walkPath_.push_back(item.status.id);
    EntryResult result = walk(*folder, path, nested);
    walkPath_.pop_back();
    return result;
}

EntryResult CopyEngine::checkEntry(os::Folder& source, const std::string& sourcePath,
                                   DestinationLevel& destinationLevel, const os::ListedEntry& item)
{
    if (isDotEntry(item.name))
        return EntryResult::Done;
    // Kept versions are never copied on as if they were the source's own files.
    if (walkPath_.size() == 1 && item.name == kVersionsFolder) {
        if (listsEveryDecision_ && !settleAhead())
            ui_.fileDecided(FileDecision::Filtered, 0, displayText(sourcePath + item.name), false);
        return EntryResult::Done;
    }
    // Nor are the folders where files are written before they take their names.
    if (item.status.kind == os::EntryKind::Folder && isStagingFolderName(item.name))
        return EntryResult::Done;
    if (item.status.kind == os::EntryKind::Folder) {
        const EntryResult result = checkFolderEntry(item, destinationLevel);
        if (!failure_)
            return result;
        // Files moved ahead are told before this folder's failure.
        std::optional<FileFailure> folderFailure = std::exchange(failure_, std::nullopt);
        if (settleAhead())
            return *aheadStop_;
        failure_ = std::move(folderFailure);
        return tellFailure(result);
    }
    // Dangling links and special files are passed over, and so are the leftovers of a run
    // that was killed while it wrote.
    if (item.status.kind != os::EntryKind::File || isTemporaryName(item.name))
        return EntryResult::Done;

    CopyRequest request;
    request.sourceSize = item.status.size;
    setEffectiveTimes(request, item.status);

    const DestinationEntry destination = lookAtDestination(destinationLevel, item.name);
    request.destinationPresent = destination.present;
    request.destinationExists = destination.hasDate;
    if (destination.hasDate) {
        request.destinationSize = destination.size;
        request.destinationDate = displayDate(destination.modified);
    }

    // Paths are built only for files handed on, or told: most entries of a backup are up to date.
    auto withPaths = [&]() -> CopyRequest& {
        request.name = item.name;
        request.sourcePath = sourcePath + item.name;
        request.destinationPath = destinationLevel.path + item.name;
        return request;
    };
    auto passOver = [&](FileDecision decision) {
        const bool told = listsEveryDecision_ || decision == FileDecision::DestinationNewer;
        if (told && settleAhead())
            return *aheadStop_;
        countPassedOver(decision);
        if (told)
            ui_.fileDecided(decision, request.sourceSize, logLine(withPaths(), request.destinationExists), false);
        return EntryResult::NotHandedOn;
    };
    const std::string* foldedTwin = rememberFoldedName(destinationLevel, item.name);
    if (destination.present) {
        if (const auto other =
                clashingSource(destinationLevel, sourcePath, item.name, foldedTwin, destination.status)) {
            if (settleAhead())
                return *aheadStop_;
            const EntryResult refused = refuseClash(withPaths(), *other);
            const std::string line = logLine(request, request.destinationExists);
            ui_.fileDecided(FileDecision::Failed, request.sourceSize, line, true);
            hooks_.appendLogLine(logLine(request, request.destinationExists, true), line);
            return tellFailure(refused);
        }
    }
    if (destination.hasDate) {
        const Verdict verdict = compareWithDestination(request.copyModified, request.sourceSize, destination.modified,
                                                       destination.size, destinationKeepsLocalTimes_);
        if (verdict == Verdict::UpToDate)
            return passOver(FileDecision::UpToDate);
        if (verdict == Verdict::DestinationNewer)
            return passOver(FileDecision::DestinationNewer);
        request.destinationBlocked = !destination.writable;
    } else if (!settings_.on(Switch::NewFileCopy)) {
        return passOver(FileDecision::Filtered);
    } else {
        request.destinationBlocked = destination.folder || !destination.writable;
    }
    withPaths();
    request.sourceFolder = &source;
    request.destination = &destinationLevel;
    request.sourceId = item.status.id;
    request.permissions = item.status.permissions;
    if (movesAhead(request) && handAhead(request, sourcePath, destinationLevel))
        return EntryResult::Done;
    if (settleAhead())
        return *aheadStop_;
    std::optional<FileDecision> decision;
    const EntryResult result = copyOneFile(request, decision);
    return tellOutcome(request, result, decision, sourcePath, destinationLevel.path);
}

// What a file handed on came to: its decision and its log line, then its failure.
EntryResult CopyEngine::tellOutcome(const CopyRequest& request, EntryResult result,
                                    std::optional<FileDecision> decision, const std::string& sourceFolder,
                                    const std::string& destinationFolder)
{
    if (failure_ && deferToTheJobsEnd(sourceFolder, request.name, destinationFolder))
        return EntryResult::NotHandedOn;
    const std::string line = logLine(request, request.destinationExists);
    // A real run logs every file handed on; a dry run lists only what it would copy.
    const bool logged = !dryRun_ || decision == FileDecision::Copied;
    if (decision) {
        countPassedOver(*decision);
        ui_.fileDecided(*decision, request.sourceSize, line, logged);
    }
    if (logged)
        hooks_.appendLogLine(logLine(request, request.destinationExists, true), line);
    if (result == EntryResult::Aborted)
        hooks_.appendLogLine(texts::text(texts::Id::LogAborted),
                             texts::text(showsLogFileLines_ ? texts::Id::LogAborted : texts::Id::LogAbortedShown));
    if (failure_)
        return tellFailure(result);
    return result;
}

EntryResult CopyEngine::checkFolderEntry(const os::ListedEntry& item, DestinationLevel& destinationLevel)
{
    if (!settings_.on(Switch::SubDirCopy))
        return EntryResult::Done;
    bool onPath = std::find(walkPath_.begin(), walkPath_.end(), item.status.id) != walkPath_.end();
    if (onPath || (destinationRootKnown_ && item.status.id == destinationRoot_))
        return EntryResult::Done;
    // What cannot be looked at counts as nothing there.
    const os::FileStatus destination = lookAtDestination(destinationLevel, item.name).status;
    if (destination.kind == os::EntryKind::Folder)
        return EntryResult::WalkFolder;
    if (!settings_.createSubDirInEffect())
        return EntryResult::Done;
    // A link where a folder is needed is left alone like any other non-folder: it may be
    // the person's own, and the copy never writes where it leads.
    const bool link = destination.kind == os::EntryKind::Link;
    if (link || (destination.exists() && FileDate::fromTime(destination.modified, clock_))) {
        const Notice notice{texts::Id::FolderIsFileInDestination, {displayText(item.name)}};
        failure_ = FileFailure{notice, destinationLevel.path + item.name, texts::noticeText(notice), false, false};
        return EntryResult::Failed;
    }
    return EntryResult::WalkNewFolder;
}

// The moment a copy receives: the source's own, or the nearest bound when it lies where
// no FAT disk can hold it. Decisions compare that moment, so that such a copy is up to
// date next time.
void CopyEngine::setEffectiveTimes(CopyRequest& request, const os::FileStatus& source)
{
    request.copyModified = std::clamp(source.modified, earliestTime_, latestTime_);
    request.copyModifiedNanos = request.copyModified == source.modified ? source.modifiedNanos : 0;
    request.sourceDate = displayDate(request.copyModified);
}

FileDate CopyEngine::displayDate(std::int64_t seconds) const
{
    const std::int64_t shown = std::clamp(seconds, earliestTime_ - kOneDateStep, latestTime_);
    return FileDate::fromTime(shown, clock_).value_or(FileDate::fromDay(1980, 1, 1));
}

// Another source name of this folder that differs from `name` only in case.
const std::string* CopyEngine::rememberFoldedName(DestinationLevel& level, const std::string& name)
{
    const auto [entry, first] = level.foldedNames.try_emplace(lowerCase(name), name);
    return first || entry->second == name ? nullptr : &entry->second;
}

// Another source file that the destination's file at `name` already stands for: one this
// job wrote under another source name, or one of this folder whose name differs only in
// case where the destination ignores case.
std::optional<std::string> CopyEngine::clashingSource(DestinationLevel& level, const std::string& sourcePath,
                                                      const std::string& name, const std::string* foldedTwin,
                                                      const os::FileStatus& destination)
{
    const auto written = destination.id.inode != 0 ? writtenFrom_.find(destination.id) : writtenFrom_.end();
    if (written != writtenFrom_.end()) {
        if (written->second != sourcePath + name)
            return written->second;
    }
    // Where names keep their case, both are listed as they are.
    if (foldedTwin == nullptr || listsExactName(level, name))
        return std::nullopt;
    return sourcePath + *foldedTwin;
}

// Where files move ahead, the subfolders that the level's listing shows are opened and
// read ahead of the walk too.
void CopyEngine::readFoldersAhead(DestinationLevel& level)
{
    if (!movingAhead_ || !level.folder || level.foldersAhead)
        return;
    const ListedFolder* listed = listingOf(level);
    if (listed != nullptr && !listed->folders.empty())
        level.foldersAhead = std::make_unique<FoldersAhead>(worker_, level.folder, listed->folders,
                                                            static_cast<std::size_t>(remoteWorkers(settings_)));
}

// A look-up costs a trip over the network on a remote disk: there each folder is read once,
// and a name is looked up by itself only where the listing cannot decide alone: a link,
// which is looked at where it leads, and a name that a file system ignoring case (or
// normalising Unicode) may take for another one, listed or written by this job since.
DestinationEntry CopyEngine::lookAtDestination(DestinationLevel& level, const std::string& name)
{
    const ListedFolder* listed = listingOf(level);
    if (listed == nullptr) {
        settleBeforeLookingUp(level, name);
        return lookAt(level.folder.get(), name);
    }
    if (const auto found = listed->entries.find(name); found != listed->entries.end()) {
        if (found->second.link)
            return lookAt(level.folder.get(), name);
        return entryOf(found->second.status);
    }
    const std::string folded = lowerCase(name);
    if (!isAscii(name) || listed->foldedNames.contains(folded) || level.foldedNames.contains(folded)) {
        settleBeforeLookingUp(level, name);
        return lookAt(level.folder.get(), name);
    }
    return DestinationEntry{};
}

// A file still moving ahead has no name yet: where the destination may take this name for
// the name of one of them (case, Unicode), they are named first, so that the look-up
// finds what the walk in order would have found.
void CopyEngine::settleBeforeLookingUp(DestinationLevel& level, const std::string& name)
{
    if (!ahead_->empty() && (!isAscii(name) || level.foldedNames.contains(lowerCase(name))))
        settleAhead();
}

// Only a new file of one span, with no question to ask, moves ahead; anything else is
// copied by the walk itself once the files before it are retired.
bool CopyEngine::movesAhead(const CopyRequest& request)
{
    if (!movingAhead_ || aheadStop_ || dryRun_ || retrying_ || request.destinationPresent || request.destinationBlocked
        || request.sourceSize > kMaxSpanBytes || settings_.on(Switch::CopyCheck) || state_.stop.requested())
        return false;
    return passesFilters(request) && openDestination(*request.destination) != nullptr;
}

// False when the source cannot be opened as decided: the walk then copies it itself and
// meets the reason.
bool CopyEngine::handAhead(const CopyRequest& request, const std::string& sourcePath, DestinationLevel& level)
{
    std::error_code error;
    auto reader = openDecidedSource(request, error);
    if (!reader)
        return false;
    auto file = std::make_shared<AheadFile>();
    file->folder = level.folder;
    file->reader = hashedIfVerifying(std::move(reader), file->hash);
    file->permissions = request.permissions;
    file->provisionalTime = provisionalTime(request);
    file->seconds = request.copyModified;
    file->nanos = request.copyModifiedNanos;
    file->syncs = destinationRemote_;
    file->staging = stagingFor(level);
    if (file->staging)
        file->slot = file->staging->nextSlot();
    ahead_->hand({request, sourcePath, level.path, deviceOf(level), std::move(file), nullptr});
    retireEnded();
    while (!aheadStop_ && ahead_->full() && retireHead()) {}
    return true;
}

// Files are staged at the job's destination root, for folders the same mount holds.
std::shared_ptr<StagingFolders> CopyEngine::stagingFor(DestinationLevel& level)
{
    DestinationLevel* root = &level;
    while (root->parent != nullptr)
        root = root->parent;
    if (!root->folder || unstagedFolders_.contains(level.path) || deviceOf(level) != deviceOf(*root))
        return nullptr;
    if (!staging_)
        staging_ = std::make_shared<StagingFolders>(root->folder, static_cast<std::size_t>(remoteWorkers(settings_)));
    return staging_;
}

void CopyEngine::retireEnded()
{
    while (!aheadStop_ && !ahead_->empty() && ahead_->headEnded())
        retireHead();
}

// Retires the oldest file, waiting for it; false when that ends the walk (a stop, a failure).
bool CopyEngine::retireHead()
{
    if (!ahead_->headEnded() && !ahead_->waitForHead(ui_, state_.stop.token())) {
        abandonAhead(true);
        return false;
    }
    InFlightCopy copy = ahead_->takeHead();
    const EntryResult result = retire(copy);
    if (!stopsWalk(result))
        return true;
    aheadStop_ = result;
    abandonAhead(false);
    return false;
}

// Retires every file of the window; whether the walk must stop (aheadStop_ then says why).
bool CopyEngine::settleAhead()
{
    while (!aheadStop_ && !ahead_->empty())
        retireHead();
    return aheadStop_.has_value();
}

// What a file moved ahead came to, told as the walk in order tells a file it copied.
EntryResult CopyEngine::retire(InFlightCopy& copy)
{
    std::optional<FileDecision> decision;
    const EntryResult result = afterTransfer(copy.request, publishAhead(copy), decision);
    return tellOutcome(copy.request, result, decision, copy.sourceFolder, copy.destinationFolder);
}

// The file takes its name now, in walk order, after its blocks are replayed for the gauge.
EntryResult CopyEngine::publishAhead(InFlightCopy& copy)
{
    using Outcome = AheadFile::Outcome;
    AheadFile& file = *copy.file;
    const CopyRequest& request = copy.request;
    ui_.gaugeChanged(0, true);
    ui_.fileStarted(displayText(request.name), request.sourceSize);
    if (file.outcome == Outcome::ReadFailed || file.outcome == Outcome::WriteFailed) {
        ahead_->discard(file);
        return file.outcome == Outcome::ReadFailed ? unreadableSource(request.sourcePath, file.error)
                                                   : writeFailed(request.destinationPath, file.error);
    }
    BlockReplay replay(ui_, state_.stop, request.sourceSize);
    if (file.bytes > 0)
        ui_.fileProgress(file.bytes);
    if (file.outcome == Outcome::Stopped || !replay.upTo(file.bytes) || !replay.end(file.bytes)) {
        ahead_->discard(file);
        ui_.playSound(Sound::Warning);
        return EntryResult::Aborted;
    }
    std::error_code error;
    if (!nameAhead(copy, error)) {
        ahead_->discard(file);
        return error == os::Failure::FileExists ? nameTakenMeanwhile(request.destinationPath)
                                                : writeFailed(request.destinationPath, error);
    }
    file.writer.reset();
    if (!file.sourceChanged)
        oweDate(file.folder, copy.device, request, file.id, file.dated);
    keepForReadBack(request, file.folder, file.id, file.hash.get());
    countCopy(request, file.id, file.sourceChanged);
    return EntryResult::Done;
}

// A folder that a rename from the staging folders cannot reach (another file system
// mounted inside the destination) has its files written in it from then on, as on one thread.
bool CopyEngine::nameAhead(InFlightCopy& copy, std::error_code& error)
{
    AheadFile& file = *copy.file;
    const std::string& name = copy.request.name;
    if (placeStaged(file.written, file.temporary, *file.folder, name, error))
        return true;
    if (file.written == file.folder || error != os::Failure::CrossDevice)
        return false;
    unstagedFolders_.insert(copy.destinationFolder);
    return ahead_->restageInOwnFolder(file, error)
        && placeStaged(file.folder, file.temporary, *file.folder, name, error);
}

// A new file written under a temporary name of `written` takes its name in `target`; a
// temporary name that stays as its second name is removed at the end of the job.
bool CopyEngine::placeStaged(const std::shared_ptr<os::Folder>& written, const std::string& temporary,
                             os::Folder& target, const std::string& name, std::error_code& error)
{
    bool temporaryStays = false;
    if (!written->placeNew(temporary, target, name, temporaryStays, error))
        return false;
    if (temporaryStays)
        namesLeftBehind_.add(written, temporary);
    return true;
}

// The files after one that ended the walk are discarded untold; a stop met while waiting
// for the oldest is that file's, told as a file stopped while it was copied.
void CopyEngine::abandonAhead(bool headStopped)
{
    std::deque<InFlightCopy> left = ahead_->abandon();
    for (InFlightCopy& copy : left)
        ahead_->discard(*copy.file);
    if (!headStopped || left.empty())
        return;
    const InFlightCopy& head = left.front();
    ui_.gaugeChanged(0, true);
    ui_.fileStarted(displayText(head.request.name), head.request.sourceSize);
    ui_.playSound(Sound::Warning);
    aheadStop_ =
        tellOutcome(head.request, EntryResult::Aborted, std::nullopt, head.sourceFolder, head.destinationFolder);
}

// A remote folder is read once for the decisions. A folder this run made holds nothing but
// what this job put there, on any disk: its names need no look-up (on a local disk the
// look-up of a missing name searches the whole folder).
const ListedFolder* CopyEngine::listingOf(DestinationLevel& level)
{
    if (!destinationRemote_ || !level.folder)
        return level.listing.get();
    if (!level.listingTried) {
        level.listingTried = true;
        std::error_code error;  // then each name is looked up by itself, and meets the reason
        level.listing = readListedFolder(*level.folder, error);
    }
    return level.listing.get();
}

bool CopyEngine::listsExactName(DestinationLevel& level, const std::string& name)
{
    if (const ListedFolder* listed = listingOf(level))
        return listed->entries.contains(name);
    std::error_code ignored;  // a folder that cannot be listed cannot show that it keeps both
    auto listing = level.folder->list(ignored);
    os::ListedEntry item;
    while (listing && listing->next(item)) {
        if (item.name == name)
            return true;
    }
    return false;
}

// Copying it would replace the other source's copy: this one fails alone, told like a
// name the destination cannot hold.
EntryResult CopyEngine::refuseClash(const CopyRequest& request, const std::string& otherSourcePath)
{
    ++refusedNames_;
    const Notice notice{texts::Id::NamesClashInDestination,
                        {displayText(otherSourcePath), displayText(request.sourcePath)}};
    failure_ = FileFailure{notice, request.sourcePath, texts::noticeText(notice), false, false};
    return EntryResult::NameRefused;
}

// The log file keeps its field names as they always were; a window shows them in the
// program's language.
std::string CopyEngine::logLine(const CopyRequest& request, bool destinationExisted, bool fileForm) const
{
    using texts::Id;
    const bool asFile = fileForm || showsLogFileLines_;
    const std::string& size = texts::text(asFile ? Id::LogSize : Id::LogSizeShown);
    const std::string& date = texts::text(asFile ? Id::LogDate : Id::LogDateShown);
    std::string line = std::to_string(state_.copyCount) + ":" + displayText(request.sourcePath) + "," + size
        + std::to_string(request.sourceSize) + "," + date + dateText(request.sourceDate) + "→"
        + displayText(request.destinationPath);
    if (destinationExisted)
        line += "," + date + dateText(request.destinationDate);
    return line;
}

bool CopyEngine::passesDateFilter(FileDate sourceDate)
{
    const std::string text = settings_.text(TextField::SetDateY) + "/" + settings_.text(TextField::SetDateM) + "/"
        + settings_.text(TextField::SetDateD);
    return !(parseFilterDay(text) > sourceDate);
}

bool CopyEngine::passesFilters(const CopyRequest& request)
{
    if (settings_.on(Switch::SetDateCheck) && !passesDateFilter(request.sourceDate))
        return false;
    return !settings_.on(Switch::ExtCheck) || hooks_.checkExtension(request.sourcePath);
}

EntryResult CopyEngine::copyOneFile(const CopyRequest& request, std::optional<FileDecision>& decision)
{
    decision = FileDecision::Filtered;
    if (!passesFilters(request))
        return EntryResult::Done;
    decision = FileDecision::Declined;
    bool copy = true;
    // A dry run asks nothing: it lists what the run would copy were every question answered
    // yes. A file tried again was answered for already.
    if (settings_.on(Switch::CopyCheck) && !dryRun_ && !retrying_) {
        ConfirmQuestion question;
        question.overwrite = request.destinationExists;
        question.fileName = namePart(request.sourcePath, sep_);
        question.pathInJob = request.sourcePath.starts_with(sourceRoot_) ? request.sourcePath.substr(sourceRoot_.size())
                                                                         : question.fileName;
        question.sourcePath = request.sourcePath;
        question.destinationPath = request.destinationPath;
        question.sourceSize = request.sourceSize;
        question.sourceDate = request.sourceDate;
        question.destinationSize = request.destinationSize;
        question.destinationDate = request.destinationDate;
        copy = hooks_.confirmCopy(question);
    }
    if (state_.stop.requested())
        return EntryResult::Aborted;
    if (!copy)
        return EntryResult::Done;
    return afterTransfer(request, dryRun_ ? pretendTransfer(request) : transfer(request), decision);
}

// A checkpoint once enough is owed, and the decision the transfer's result makes.
EntryResult CopyEngine::afterTransfer(const CopyRequest& request, EntryResult result,
                                      std::optional<FileDecision>& decision)
{
    if (result == EntryResult::Done && checkpointDue()) {
        if (const std::optional<CheckpointFailure> refused = checkpoint(false))
            result = writeFailed(request.destinationPath, refused->error, true);
    }
    decision = result == EntryResult::Done ? std::optional(FileDecision::Copied)
        : result == EntryResult::Aborted   ? std::nullopt
                                           : std::optional(FileDecision::Failed);
    return result;
}

// A dry run stops where a real one would: at a source that cannot be read or a
// destination file that cannot be replaced; what it cannot foresee is a full disk.
EntryResult CopyEngine::pretendTransfer(const CopyRequest& request)
{
    std::error_code error;
    if (!openDecidedSource(request, error))
        return unreadableSource(request.sourcePath, error);
    if (request.destinationBlocked)
        return writeFailed(request.destinationPath, os::platformError(os::Failure::AccessDenied));
    ++state_.copyCount;
    ui_.copyCountChanged(state_.copyCount);
    return EntryResult::Done;
}

// The file read must still be the regular file that was decided on: a FIFO or a link
// put in its place since would be copied as something else. Then `error` stays clear.
std::unique_ptr<os::Reader> CopyEngine::openDecidedSource(const CopyRequest& request, std::error_code& error)
{
    auto reader = request.sourceFolder->openRead(request.name, error);
    if (!reader)
        return nullptr;
    const os::FileStatus opened = reader->statusWhenOpened();
    if (opened.kind != os::EntryKind::File || !(opened.id == request.sourceId))
        return nullptr;
    return reader;
}

// Opens the destination folder of a level, making it and the levels above it first when
// they are missing; nullptr with the reason in the level's openError when it cannot.
// Folders are made without following links and with their source's permission bits.
os::Folder* CopyEngine::openDestination(DestinationLevel& level)
{
    if (!level.folder && !level.makeTried) {
        level.makeTried = true;
        bool made = false;
        if (level.parent == nullptr) {
            made = ensureFolder(fs_, level.path) == EnsureFolderResult::Created;
            level.folder = fs_.openFolder(level.path, level.openError);
            if (level.folder)
                readDestinationVolume(*level.folder);
        } else if (os::Folder* parent = openDestination(*level.parent)) {
            // The folder may be there already: whether it can be used shows when it is opened.
            made = parent->makeFolder(level.name, level.permissions | kOwnerAll, level.openError);
            level.folder = parent->openFolder(level.name, os::Links::DoNotFollow, level.openError);
        } else {
            level.openError = level.parent->openError;
        }
        level.leftoversRemoved = made;  // a folder just made holds none
        if (made) {
            // ... and nothing else, but what this job puts there: no listing need be read.
            level.listingTried = true;
            level.listing = std::make_unique<ListedFolder>();
        }
    }
    if (level.folder && !level.leftoversRemoved) {
        level.leftoversRemoved = true;
        removeLeftovers(level);
    }
    return level.folder.get();
}

// Temporary files of a run that was killed while it wrote; one that another run still
// writes is locked and stays. A leftover that cannot be removed stays too: it is never
// copied on, and the next run tries again.
// Where the folder's listing was read for the decisions, its names serve.
void CopyEngine::removeLeftovers(DestinationLevel& level)
{
    std::error_code ignored;
    if (level.listing) {
        for (const auto& [name, entry] : level.listing->entries)
            removeLeftover(*level.folder, name, entry.status.kind, entry.link);
        return;
    }
    auto listing = level.folder->list(ignored);
    os::ListedEntry item;
    while (listing && listing->next(item))
        removeLeftover(*level.folder, item.name, item.status.kind, item.link);
}

// A temporary file, or a staging folder with what it holds.
void CopyEngine::removeLeftover(os::Folder& folder, const std::string& name, os::EntryKind kind, bool link)
{
    std::error_code ignored;
    if (isTemporaryName(name))
        folder.removeStaleFile(name, ignored);
    else if (isStagingFolderName(name) && kind == os::EntryKind::Folder && !link)
        removeStaleStaging(folder, name);
}

// A new file is written without a name and named when complete, so nothing partial is
// ever seen under any name; a replacement goes under a temporary name and is renamed over
// the old file. Where the file system has no unnamed files, both use the temporary name.
CopyEngine::Staging CopyEngine::stage(os::Folder& folder, bool replacing, std::uint32_t permissions,
                                      std::error_code& error)
{
    Staging staging;
    if (!replacing && unnamedFilesUsable_)
        staging.writer = folder.createUnnamed(permissions, error);
    if (!staging.writer)
        staging.writer = temporaryNames_.create(folder, permissions, staging.temporary, error);
    if (staging.writer) {
        std::error_code unknown;  // a file it cannot tell is one no other name can be found to lead to
        staging.id = staging.writer->id(unknown);
    }
    return staging;
}

// A copy of a source that changed while it was copied may be neither the old file nor
// the new one: it keeps its provisional date, so that the next run copies it again.
CopyEngine::Published CopyEngine::publish(Staging& staging, const CopyRequest& request, os::Folder& folder,
                                          bool sourceChanged, std::error_code& error)
{
    os::Writer& writer = *staging.writer;
    const bool replacing = request.destinationPresent;
    // The old file is given up only for data that is on the medium, so that copy carries
    // its own date at once. A network file system may send nothing to its server when a
    // checkpoint flushes it (sshfs does so): there each copy goes out before it is named,
    // and so takes its own date at once too, which spares a second date and a second open.
    const bool syncedFirst = replacing || destinationRemote_;
    const bool dated = syncedFirst && !sourceChanged
        ? writer.setModified(request.copyModified, request.copyModifiedNanos, error)
        : writer.setModified(provisionalTime(request), 0, error);
    if (!dated || (syncedFirst && !writer.sync(error)))
        return Published::Failed;
    if (replacing) {
        if (!writer.close(error) || !keepReplacedFile(request, folder, error)
            || !folder.rename(staging.temporary, request.name, error))
            return Published::Failed;
    } else if (staging.temporary.empty()) {
        // A name that is taken or that the folder cannot hold says nothing about naming unnamed files.
        if (!folder.linkUnnamed(writer, request.name, error))
            return error == os::Failure::FileExists || error == os::Failure::NameNotAllowed
                ? Published::Failed
                : Published::LinkUnavailable;
        if (!writer.close(error)) {
            std::error_code ignored;  // the close's reason is the one to tell
            folder.remove(request.name, ignored);
            return Published::Failed;
        }
    } else if (!writer.close(error)
               || !placeStaged(request.destination->folder, staging.temporary, folder, request.name, error)) {
        return Published::Failed;
    }
    if (!sourceChanged)
        rememberNewCopy(request, staging.id, syncedFirst);
    return Published::Yes;
}

namespace {

std::shared_ptr<os::Folder> makeAndOpen(os::Folder& parent, const std::string& name, std::error_code& error)
{
    parent.makeFolder(name, kOwnerAll, error);  // it may be there from an earlier file
    return parent.openFolder(name, os::Links::DoNotFollow, error);
}

}  // namespace

std::string versionsRunName(std::int64_t seconds, os::Clock& clock)
{
    const os::LocalTime t = clock.toLocal(seconds);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return name;
}

std::optional<std::int64_t> versionsRunTime(const std::string& name, os::Clock& clock)
{
    os::LocalTime t;
    char end = 0;
    if (name.size() != 17
        || std::sscanf(name.c_str(), "%4d-%2d-%2d_%2d%2d%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                       &t.second, &end)
            != 6
        || versionsRunName(clock.fromLocal(t), clock) != name)
        return std::nullopt;
    return clock.fromLocal(t);
}

// This run's place for the files replaced in a level: the same path below the run's
// folder in the job's versions folder, on the destination's own file system.
os::Folder* CopyEngine::openVersions(DestinationLevel& level)
{
    if (!level.versions && !level.versionsTried) {
        level.versionsTried = true;
        if (level.parent == nullptr) {
            if (auto top = makeAndOpen(*level.folder, kVersionsFolder, level.versionsError))
                level.versions = makeAndOpen(*top, versionsRun_, level.versionsError);
        } else if (os::Folder* parent = openVersions(*level.parent)) {
            level.versions = makeAndOpen(*parent, level.name, level.versionsError);
        } else {
            level.versionsError = level.parent->versionsError;
        }
    }
    return level.versions.get();
}

// The old file takes a second name in the versions folder before the new copy takes its
// own, so that its name always holds the old file or the new one. Where the file system
// has no second names (FAT), the old file moves there, and for that moment the name
// holds neither. A file that cannot be kept is not replaced.
bool CopyEngine::keepReplacedFile(const CopyRequest& request, os::Folder& folder, std::error_code& error)
{
    if (versionsRun_.empty())
        return true;
    os::Folder* versions = openVersions(*request.destination);
    if (versions == nullptr) {
        error = request.destination->versionsError;
        return false;
    }
    // The same file replaced twice in one run (two jobs into one destination) keeps both.
    constexpr int kKeptPerRun = 9;
    for (int copy = 1; copy <= kKeptPerRun; ++copy) {
        const std::string kept = copy == 1 ? request.name : request.name + "." + std::to_string(copy);
        if (folder.linkInto(request.name, *versions, kept, error)) {
            ++passedOver_.keptVersions;
            return true;
        }
        if (error == os::Failure::FileNotFound) {
            error.clear();  // gone since it was looked at: nothing to keep
            return true;
        }
        if (error != os::Failure::FileExists && folder.moveInto(request.name, *versions, kept, error)) {
            ++passedOver_.keptVersions;
            return true;
        }
        if (error != os::Failure::FileExists)
            return false;
    }
    return false;
}

void CopyEngine::countPassedOver(FileDecision decision)
{
    switch (decision) {
    case FileDecision::UpToDate: ++passedOver_.upToDate; break;
    case FileDecision::Filtered:
    case FileDecision::Declined: ++passedOver_.skipped; break;
    case FileDecision::DestinationNewer: ++passedOver_.destinationNewer; break;
    case FileDecision::Copied:
    case FileDecision::Failed: break;
    }
}

int CopyEngine::pruneVersions(int days)
{
    std::error_code ignored;  // nothing there, nothing to prune
    auto root = fs_.openFolder(destinationPath_, ignored);
    auto versions = root ? root->openFolder(kVersionsFolder, os::Links::DoNotFollow, ignored) : nullptr;
    auto listing = versions ? versions->list(ignored) : nullptr;
    const std::int64_t oldest = clock_.now() - static_cast<std::int64_t>(days) * 86400;
    int removed = 0;
    os::ListedEntry item;
    while (listing && listing->next(item)) {
        const std::optional<std::int64_t> started = versionsRunTime(item.name, clock_);
        if (started && *started < oldest && removeTree(*versions, item.name))
            ++removed;
    }
    return removed;
}

// Removes a folder and what it holds, never through a link: a link is removed as itself.
bool CopyEngine::removeTree(os::Folder& parent, const std::string& name)
{
    std::error_code error;
    if (parent.status(name, os::Links::DoNotFollow, error).kind != os::EntryKind::Folder)
        return parent.remove(name, error);
    auto folder = parent.openFolder(name, os::Links::DoNotFollow, error);
    auto listing = folder ? folder->list(error) : nullptr;
    if (!listing)
        return false;
    os::ListedEntry item;
    bool emptied = true;
    while (listing->next(item)) {
        if (!isDotEntry(item.name))
            emptied = removeTree(*folder, item.name) && emptied;
    }
    return emptied && parent.removeFolder(name, error);
}

void CopyEngine::discard(Staging& staging, os::Folder& folder)
{
    discardUnnamed(worker_, std::move(staging.writer), folder, staging.temporary);
}

void CopyEngine::rememberNewCopy(const CopyRequest& request, const os::FileId& written, bool dated)
{
    DestinationLevel& level = *request.destination;
    oweDate(level.folder, deviceOf(level), request, written, dated);
}

std::uint64_t CopyEngine::deviceOf(DestinationLevel& level)
{
    if (!level.deviceKnown) {
        std::error_code ignored;  // an open folder answers
        level.device = level.folder->status(".", os::Links::Follow, ignored).id.device;
        level.deviceKnown = true;
    }
    return level.device;
}

void CopyEngine::oweDate(std::shared_ptr<os::Folder> folder, std::uint64_t device, const CopyRequest& request,
                         const os::FileId& written, bool dated)
{
    owedDates_.push_back({std::move(folder), device, request.name, written, request.copyModified,
                          request.copyModifiedNanos, request.sourceSize, dated});
    bytesSinceCheckpoint_ += request.sourceSize;
}

bool CopyEngine::checkpointDue() const
{
    if (owedDates_.empty())
        return false;
    return owedDates_.size() >= kCheckpointFiles || bytesSinceCheckpoint_ >= kCheckpointBytes
        || clock_.steadyMicroseconds() - lastCheckpointMicros_ >= kCheckpointMicros;
}

// A checkpoint goes on beside the walk until the next one is due (or the job ends): the
// walk then waits for it, so that a failing medium stops the walk a checkpoint later at
// most, and reads its copies back. The stop button does not wait.
std::optional<CheckpointFailure> CopyEngine::checkpoint(bool jobEnds)
{
    lastCheckpointMicros_ = clock_.steadyMicroseconds();
    bytesSinceCheckpoint_ = 0;
    if (!wroteAnything_)
        return std::nullopt;
    if (std::optional<CheckpointFailure> failure = settleCheckpoint()) {
        // What was copied since keeps its provisional date too: the next run copies it again.
        owedDates_.clear();
        copiesToCheck_.clear();
        return failure;
    }
    std::error_code ignored;  // a device that cannot be told costs a flush too many, never one too few
    const std::uint64_t device = fs_.status(destinationPath_, ignored).id.device;
    checkpoints_.add(Checkpoint(fs_, clock_, destinationPath_, device, std::move(owedDates_), jobEnds,
                                movingAhead_ ? &worker_ : nullptr));
    owedDates_.clear();
    copiesInCheckpoint_ = std::exchange(copiesToCheck_, {});
    return jobEnds ? settleCheckpoint() : std::nullopt;
}

// Waits for the checkpoint under way, if any, and reads back the copies it put on the medium.
std::optional<CheckpointFailure> CopyEngine::settleCheckpoint()
{
    std::optional<CheckpointFailure> failure = checkpoints_.wait(ui_, state_.stop.token());
    tellUnkeptDates();
    std::vector<WrittenCopy> copies = std::exchange(copiesInCheckpoint_, {});
    // A copy is read back only once its data is on the medium, or there is nothing to read back.
    if (!failure && !state_.stop.requested())
        checkCopies(std::move(copies));
    return failure;
}

bool CopyEngine::verifies() const { return settings_.on(Switch::Verify) && !dryRun_; }

// What the source reads as is hashed on the way, for the copy's read-back: a source is
// never read twice.
std::unique_ptr<os::Reader> CopyEngine::hashedIfVerifying(std::unique_ptr<os::Reader> reader,
                                                          std::shared_ptr<ContentHash>& hash) const
{
    if (!verifies())
        return reader;
    hash = std::make_shared<ContentHash>();
    return std::make_unique<HashingReader>(std::move(reader), hash);
}

void CopyEngine::keepForReadBack(const CopyRequest& request, std::shared_ptr<os::Folder> folder,
                                 const os::FileId& written, const ContentHash* hash)
{
    if (hash != nullptr)
        copiesToCheck_.push_back({std::move(folder), request.name, written, request.destinationPath, request.sourceSize,
                                  hash->digest(), provisionalTime(request)});
}

// A stop leaves the copies not read back by then as they are: unchecked, not failed.
void CopyEngine::checkCopies(std::vector<WrittenCopy> copies)
{
    const std::optional<std::vector<ReadBackFailure>> failures =
        readBack(worker_, ui_, std::move(copies), state_.stop.token());
    if (!failures)
        return;
    for (const ReadBackFailure& failure : *failures)
        tellUnverified(failure);
}

// The copy is in place but not as its source was: a failed file, told like one the walk
// went past, whatever the walk does with failures, as the walk can go on past it.
void CopyEngine::tellUnverified(const ReadBackFailure& failure)
{
    const std::string path = displayText(failure.path);
    const std::string text = failure.error
        ? texts::format(texts::Id::ReadBackUnreadable, {path, ioErrorText(failure.error)})
        : texts::format(texts::Id::ReadBackDiffers, {path});
    appendLogLine(text);
    ui_.reportProblem(text);
    ++failedFiles_;
    unverifiedFiles_.push_back(failure.path);
}

// Once a job: the copies look changed (or newer) on every run for one reason, and the
// person must learn that a power cut is no longer guarded against on that disk.
void CopyEngine::tellUnkeptDates()
{
    const std::optional<UnkeptDates> unkept = checkpoints_.takeUnkeptDates();
    if (!unkept || unkeptDatesTold_)
        return;
    unkeptDatesTold_ = true;
    const std::string text = texts::format(unkept->later ? texts::Id::DatesKeptLater : texts::Id::DatesNotKept,
                                           {displayText(unkept->destination)});
    appendLogLine(text);
    ui_.reportWarning(text);
}

void CopyEngine::tellChangedSource(const CopyRequest& request)
{
    const std::string text = texts::format(texts::Id::SourceChangedWhileCopied, {displayText(request.sourcePath)});
    appendLogLine(text);
    ui_.reportWarning(text);
}

EntryResult CopyEngine::unreadableSource(const std::string& path, const std::error_code& error)
{
    const std::string cause = error ? ioErrorText(error) : texts::text(texts::Id::SourceReplaced);
    failure_ = FileFailure{{texts::Id::SourceUnreadable, {cause, displayText(path)}}, path, cause, false, true};
    return EntryResult::Failed;
}

std::string failureCause(const std::error_code& error, bool fatDestination)
{
    if (error == os::Failure::DiskFull)
        return texts::text(texts::Id::DestinationFull);
    if (error == os::Failure::FileTooLarge && fatDestination)
        return texts::text(texts::Id::FileTooLargeForFat);
    return ioErrorText(error);
}

Notice writeFailureNotice(const std::string& path, const std::error_code& error, bool fatDestination)
{
    return {texts::Id::WriteFailedAt, {failureCause(error, fatDestination), displayText(path)}};
}

// A full disk, or a medium that refused its flush, leaves nothing more to try. A name the
// destination cannot hold (a source on another system may have any name) is no reason
// to leave the other files old: that one file is told and the walk goes on.
EntryResult CopyEngine::writeFailed(const std::string& path, const std::error_code& error, bool endsJob)
{
    const bool nameRefused = error == os::Failure::NameNotAllowed;
    failure_ = FileFailure{writeFailureNotice(path, error, destinationKeepsLocalTimes_), path,
                           failureCause(error, destinationKeepsLocalTimes_), endsJob || error == os::Failure::DiskFull,
                           !nameRefused};
    if (nameRefused) {
        ++refusedNames_;
        return EntryResult::NameRefused;
    }
    return EntryResult::WriteFailed;
}

// Another program made a file at a new file's name while it was copied: that file is
// kept, this copy fails alone, and the next run decides the name afresh.
EntryResult CopyEngine::nameTakenMeanwhile(const std::string& path)
{
    ++refusedNames_;
    const std::string cause = texts::text(texts::Id::NameTakenMeanwhile);
    failure_ = FileFailure{{texts::Id::WriteFailedAt, {cause, displayText(path)}}, path, cause, false, false};
    return EntryResult::NameRefused;
}

bool CopyEngine::keepsGoing() const { return settings_.on(Switch::KeepGoing) && !failure_->endsJob; }

// Going on past failed files, a file that may copy another time (one locked for a moment)
// is tried once more at the job's end, and told only if it fails again.
bool CopyEngine::deferToTheJobsEnd(const std::string& sourceFolder, const std::string& name,
                                   const std::string& destinationFolder)
{
    if (retrying_ || !keepsGoing() || !failure_->retriable)
        return false;
    failedOnce_.push_back({sourceFolder, name, destinationFolder});
    failure_.reset();
    return true;
}

// A box that ends the walk (or, for a name, that file alone); going on past failed files,
// a line in the log and on the terminal, and the walk goes on.
EntryResult CopyEngine::tellFailure(EntryResult result)
{
    const bool goOn = keepsGoing();
    const FileFailure failure = std::move(*failure_);
    failure_.reset();
    if (goOn || result == EntryResult::NameRefused)
        ++failedFiles_;
    if (!goOn) {
        ui_.notify(failure.notice);
        return result;
    }
    const std::string line = texts::format(texts::Id::FileFailed, {displayText(failure.path), failure.cause});
    appendLogLine(line);
    ui_.reportProblem(line);
    return EntryResult::NotHandedOn;
}

// The levels from the job's destination down to one of its folders, as the walk had them,
// so that a file tried again is decided, made and kept where the walk would have.
DestinationLevel& CopyEngine::destinationLevelOf(const std::string& folder,
                                                 std::vector<std::unique_ptr<DestinationLevel>>& chain)
{
    auto root = std::make_unique<DestinationLevel>();
    root->path = destinationPath_;
    root->folder = fs_.openFolder(destinationPath_, root->openError);
    root->leftoversRemoved = true;
    chain.push_back(std::move(root));
    std::size_t start = destinationPath_.size();
    while (start < folder.size()) {
        const std::size_t end = folder.find(sep_, start);
        DestinationLevel& parent = *chain.back();
        auto level = std::make_unique<DestinationLevel>();
        level->parent = &parent;
        level->name = folder.substr(start, end - start);
        level->path = parent.path + level->name + sep_;
        level->leftoversRemoved = true;
        if (parent.folder)
            level->folder = parent.folder->openFolder(level->name, os::Links::DoNotFollow, level->openError);
        chain.push_back(std::move(level));
        start = end + 1;
    }
    return *chain.back();
}

EntryResult CopyEngine::retryFailedFiles()
{
    retrying_ = true;
    for (const FailedFile& file : std::exchange(failedOnce_, {})) {
        if (state_.stop.requested())
            return EntryResult::Aborted;
        std::error_code error;
        auto folder = fs_.openFolder(file.sourceFolder, error);
        // What the open file is now: its identity is the one a copy checks the file by.
        auto reader = folder ? folder->openRead(file.name, error) : nullptr;
        os::ListedEntry item{file.name, reader ? reader->statusWhenOpened() : os::FileStatus{}};
        reader.reset();
        if (!folder || item.status.kind != os::EntryKind::File) {
            unreadableSource(file.sourceFolder + file.name, error);
            tellFailure(EntryResult::Failed);
            continue;
        }
        std::vector<std::unique_ptr<DestinationLevel>> chain;
        DestinationLevel& level = destinationLevelOf(file.destinationFolder, chain);
        const EntryResult result = checkEntry(*folder, file.sourceFolder, level, item);
        if (stopsWalk(result))
            return result;
    }
    retrying_ = false;
    return EntryResult::Done;
}

EntryResult CopyEngine::transfer(const CopyRequest& request)
{
    os::Folder* folder = openDestination(*request.destination);
    ui_.gaugeChanged(0, true);

    std::error_code openError;
    auto reader = openDecidedSource(request, openError);
    if (!reader)
        return unreadableSource(request.sourcePath, openError);
    std::shared_ptr<ContentHash> hash;
    reader = hashedIfVerifying(std::move(reader), hash);

    ui_.fileStarted(displayText(request.name), request.sourceSize);

    if (folder == nullptr)
        return writeFailed(request.destinationPath, request.destination->openError);
    if (request.destinationBlocked)
        return writeFailed(request.destinationPath, os::platformError(os::Failure::AccessDenied));
    for (;;) {
        std::error_code error;
        Staging staging = stage(*folder, request.destinationPresent, request.permissions, error);
        if (!staging.writer)
            return writeFailed(request.destinationPath, error);

        const os::FileStatus before = reader->statusWhenOpened();
        // A file of more than one span moves on the worker; on a network disk the pages it
        // has written go as it goes, rather than all at once when its temporary name goes.
        const bool manySpans = request.sourceSize > kMaxSpanBytes;
        SpanPump spans(manySpans ? &worker_ : nullptr, fs_, clock_, std::move(reader), std::move(staging.writer),
                       spanBytes_, manySpans && destinationRemote_);
        const Moved moved = moveBytes(spans, request.sourceSize, error);
        // A stop waits no longer for the span under way: the worker discards the file after it.
        if (moved != Moved::Aborted || !spans.giveUp()) {
            staging.writer = spans.takeWriter();
            spanBytes_ = spans.spanBytes();
        }
        if (moved != Moved::Complete) {
            discard(staging, *folder);
            if (moved == Moved::ReadFailed)
                return unreadableSource(request.sourcePath, error);
            if (moved == Moved::WriteFailed)
                return writeFailed(request.destinationPath, error);
            ui_.playSound(Sound::Warning);
            return EntryResult::Aborted;
        }
        const bool sourceChanged = changedWhileCopied(before, spans.sourceStatus());
        const Published published = publish(staging, request, *folder, sourceChanged, error);
        if (published == Published::Yes) {
            keepForReadBack(request, request.destination->folder, staging.id, hash.get());
            countCopy(request, staging.id, sourceChanged);
            return EntryResult::Done;
        }
        discard(staging, *folder);
        if (!request.destinationPresent && error == os::Failure::FileExists)
            return nameTakenMeanwhile(request.destinationPath);
        if (published == Published::Failed || !unnamedFilesUsable_)
            return writeFailed(request.destinationPath, error);
        // Unnamed files that cannot be named (no /proc, say): once more under a temporary name.
        unnamedFilesUsable_ = false;
        reader = openDecidedSource(request, error);
        if (!reader)
            return unreadableSource(request.sourcePath, error);
        reader = hashedIfVerifying(std::move(reader), hash);
    }
}

void CopyEngine::countCopy(const CopyRequest& request, const os::FileId& written, bool sourceChanged)
{
    wroteAnything_ = true;
    if (written.inode != 0)
        writtenFrom_.insert_or_assign(written, request.sourcePath);
    if (sourceChanged)
        tellChangedSource(request);
    ui_.gaugeChanged(100, false);
    ++state_.copyCount;
    ui_.copyCountChanged(state_.copyCount);
}

// Replays, as the spans come in, the 8192-byte blocks they stand for: the gauge and the
// window's events every tenth block, an abort after each.
CopyEngine::Moved CopyEngine::moveBytes(SpanPump& spans, std::int64_t sourceSize, std::error_code& error)
{
    BlockReplay replay(ui_, state_.stop, sourceSize);
    std::int64_t total = 0;
    for (;;) {
        const std::optional<SpanPump::Progress> progress = spans.next(total, ui_, state_.stop.token());
        if (!progress)
            return Moved::Aborted;
        if (progress->total > total) {
            total = progress->total;
            ui_.fileProgress(total);
        }
        if (!replay.upTo(total))
            return Moved::Aborted;
        switch (progress->status) {
        case os::SpanResult::Status::Moved: break;
        case os::SpanResult::Status::ReadFailed: error = progress->error; return Moved::ReadFailed;
        case os::SpanResult::Status::WriteFailed: error = progress->error; return Moved::WriteFailed;
        case os::SpanResult::Status::EndOfFile: return replay.end(total) ? Moved::Complete : Moved::Aborted;
        }
    }
}

}  // namespace nimbra
