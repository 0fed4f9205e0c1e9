#include "core/engine/Checkpoint.h"

#include "core/common/Worker.h"
#include "os/Clock.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace nimbra {
namespace {

// Copies whose dates are read back after each checkpoint: a disk that keeps no dates
// keeps none of them, so a few tell it at the cost of a few look-ups.
constexpr std::size_t kDatesReadBack = 4;

// What any disk may round a date to (FAT keeps two-second steps).
constexpr std::int64_t kDateSlackNanos = 2'000'000'000;

// Other programs' unwritten bytes below which a flush of the whole file system costs
// little more than the copies' own, and tells little of the disk's speed.
constexpr std::int64_t kOthersUnwrittenBytes = 32LL << 20;

// What flushing and dating a copy by itself is taken to cost until it has been seen.
constexpr double kGuessedMicrosecondsPerCopy = 100;

// Copies held open at once while they are flushed one by one.
constexpr std::size_t kOpenAtOnce = 512;

}  // namespace

Checkpoint::Checkpoint(os::FileSystem& fs, os::Clock& clock, std::string destination, std::uint64_t destinationDevice,
                       std::vector<OwedDate> owed, bool jobEnds, Worker* spreadOver)
    : fs_(fs), clock_(clock), destination_(std::move(destination)), destinationDevice_(destinationDevice),
      owed_(std::move(owed)), jobEnds_(jobEnds), spreadOver_(spreadOver)
{
}

CheckpointOutcome Checkpoint::run(FlushCosts& costs)
{
    readBackDatedAtOnce();
    const std::int64_t unwritten = fs_.unwrittenBytes();
    const bool ownFiles = flushesOwnFiles(unwritten, costs);
    const std::int64_t started = clock_.steadyMicroseconds();
    std::error_code error;
    const std::vector<const OwedDate*> dated = ownFiles ? dateAfterFlushingEach(error) : dateAfterFlushingMedia(error);
    if (error)
        return {CheckpointFailure{destination_, error}, std::nullopt};
    learn(costs, ownFiles, unwritten, clock_.steadyMicroseconds() - started);
    std::vector<const OwedDate*> datedNow;  // those dated at once were read back already
    std::copy_if(dated.begin(), dated.end(), std::back_inserter(datedNow),
                 [&](const OwedDate* date) { return !keeps(*date); });
    return {std::nullopt, readBack(datedNow)};
}

// Only where other programs hold much to write, and flushing it all is seen to take
// longer than flushing the copies by themselves; the first time it is seen.
bool Checkpoint::flushesOwnFiles(std::int64_t unwritten, const FlushCosts& costs) const
{
    if (owed_.empty() || unwritten < 0 || costs.bytesPerMicrosecond <= 0)
        return false;
    std::int64_t own = 0;
    for (const OwedDate& date : owed_)
        own += date.bytes;
    if (unwritten - own <= kOthersUnwrittenBytes)
        return false;
    const double perCopy = costs.microsecondsPerCopy > 0 ? costs.microsecondsPerCopy : kGuessedMicrosecondsPerCopy;
    return perCopy * static_cast<double>(owed_.size()) < static_cast<double>(unwritten) / costs.bytesPerMicrosecond;
}

void Checkpoint::learn(FlushCosts& costs, bool ownFiles, std::int64_t unwritten, std::int64_t micros) const
{
    if (micros <= 0)
        return;
    if (ownFiles)
        costs.microsecondsPerCopy = static_cast<double>(micros) / static_cast<double>(owed_.size());
    else if (unwritten > kOthersUnwrittenBytes)
        costs.bytesPerMicrosecond = static_cast<double>(unwritten) / static_cast<double>(micros);
}

// Copies dated as they were written keep those dates unless a few read back tell that the
// disk did not keep them (some FUSE file systems set a file's time again as it closes):
// then they are dated once more, now by name.
void Checkpoint::readBackDatedAtOnce()
{
    std::vector<const OwedDate*> datedAtOnce;
    for (const OwedDate& date : owed_) {
        if (date.dated)
            datedAtOnce.push_back(&date);
    }
    datesKeptAtOnce_ = !readBack(datedAtOnce);
}

bool Checkpoint::keeps(const OwedDate& date) const { return date.dated && datesKeptAtOnce_; }

// Copies may lie on file systems mounted inside the destination: each one is flushed.
bool Checkpoint::flushMedia(std::error_code& error)
{
    std::vector<std::uint64_t> devices{destinationDevice_};
    std::vector<os::Folder*> otherMedia;
    for (const OwedDate& date : owed_) {
        if (std::find(devices.begin(), devices.end(), date.device) == devices.end()) {
            devices.push_back(date.device);
            otherMedia.push_back(date.folder.get());
        }
    }
    return fs_.flush(destination_, error)
        && std::all_of(otherMedia.begin(), otherMedia.end(), [&](os::Folder* folder) { return folder->flush(error); });
}

// A date that cannot be set leaves a provisional date behind at worst: the next run
// copies that file again. A file another program put at a copy's name keeps its own.
std::vector<const OwedDate*> Checkpoint::dateAfterFlushingMedia(std::error_code& error)
{
    std::vector<const OwedDate*> dated;
    if (!flushMedia(error))
        return dated;
    std::vector<char> taken(owed_.size(), 0);
    const auto setDate = [&](std::size_t i) {
        const OwedDate& date = owed_[i];
        std::error_code ignored;
        taken[i] = keeps(date) || date.folder->setModifiedIfSame(date.name, date.id, date.seconds, date.nanos, ignored);
    };
    if (spreadOver_ != nullptr) {
        spreadOver_->spread(owed_.size(), setDate);
    } else {
        for (std::size_t i = 0; i < owed_.size(); ++i)
            setDate(i);
    }
    const bool owed = !std::all_of(owed_.begin(), owed_.end(), [&](const OwedDate& date) { return keeps(date); });
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        if (taken[i])
            dated.push_back(&owed_[i]);
    }
    if (owed && jobEnds_)
        flushMedia(error);
    return dated;
}

// In batches, so that a checkpoint of many copies holds only so many open.
std::vector<const OwedDate*> Checkpoint::dateAfterFlushingEach(std::error_code& error)
{
    std::vector<const OwedDate*> dated;
    for (std::size_t start = 0; start < owed_.size(); start += kOpenAtOnce) {
        const std::size_t count = std::min(kOpenAtOnce, owed_.size() - start);
        if (!flushBatch(std::span(owed_).subspan(start, count), dated, error))
            return dated;
    }
    flushFolders(error);
    return dated;
}

// Each copy by a handle that is still the file written: every copy's write-back started
// first, so that the file system gives out their blocks in one go, then their data
// flushed, then the dates set and flushed, which the file system may then do in one go too.
bool Checkpoint::flushBatch(std::span<const OwedDate> batch, std::vector<const OwedDate*>& dated,
                            std::error_code& error)
{
    std::vector<std::pair<const OwedDate*, std::unique_ptr<os::Writer>>> copies;
    for (const OwedDate& date : batch) {
        if (keeps(date)) {
            dated.push_back(&date);
            continue;
        }
        std::error_code unreachable;  // a copy gone or replaced since keeps what it has
        if (auto file = date.folder->openWritten(date.name, date.id, unreachable)) {
            file->startWriteBack();
            copies.emplace_back(&date, std::move(file));
        }
    }
    auto each = [&](auto call) {
        return std::all_of(copies.begin(), copies.end(), [&](const auto& copy) { return call(*copy.second); });
    };
    if (!each([&](os::Writer& file) { return file.sync(error); }))
        return false;
    std::error_code ignored;
    for (const auto& [date, file] : copies) {
        if (file->setModified(date->seconds, date->nanos, ignored))
            dated.push_back(date);
    }
    return each([&](os::Writer& file) { return file.syncAll(error); });
}

// The copies' names, in every folder they were given in.
bool Checkpoint::flushFolders(std::error_code& error)
{
    std::vector<os::Folder*> folders;
    for (const OwedDate& date : owed_) {
        if (std::find(folders.begin(), folders.end(), date.folder.get()) == folders.end())
            folders.push_back(date.folder.get());
    }
    return std::all_of(folders.begin(), folders.end(), [&](os::Folder* folder) { return folder->flushEntries(error); });
}

// Some disks (FUSE file systems, some network shares) take a date and keep another.
std::optional<UnkeptDates> Checkpoint::readBack(const std::vector<const OwedDate*>& dated) const
{
    const std::size_t count = std::min(dated.size(), kDatesReadBack);
    for (std::size_t i = 0; i < count; ++i) {
        const OwedDate& date = *dated[i * dated.size() / count];
        std::error_code ignored;  // a copy gone since tells nothing
        const os::FileStatus kept = date.folder->status(date.name, os::Links::DoNotFollow, ignored);
        // A look-up that tells no identity (Windows answers from the folder's listing) is
        // taken for the file dated a moment ago.
        const bool another = !(kept.id == os::FileId{}) && !(kept.id == date.id);
        if (kept.kind != os::EntryKind::File || another)
            continue;
        // Seconds bounded first, so that no date a disk shows can overflow the sum.
        const std::int64_t seconds = std::clamp<std::int64_t>(kept.modified - date.seconds, -10, 10);
        const std::int64_t drift = seconds * 1'000'000'000 + (kept.modifiedNanos - date.nanos);
        if (drift >= kDateSlackNanos || drift <= -kDateSlackNanos)
            return UnkeptDates{destination_, drift > 0};
    }
    return std::nullopt;
}

void PendingCheckpoints::add(Checkpoint checkpoint)
{
    auto outcome = std::make_shared<CheckpointOutcome>();
    worker_.post([checkpoint = std::move(checkpoint), outcome, costs = costs_](std::stop_token) mutable {
        *outcome = checkpoint.run(*costs);
    });
    outcomes_.push_back(std::move(outcome));
}

std::optional<CheckpointFailure> PendingCheckpoints::wait(UiPort& ui, std::stop_token stop)
{
    if (!worker_.waitForAll(ui, std::move(stop)))
        return std::nullopt;
    std::optional<CheckpointFailure> failure;
    for (const auto& outcome : std::exchange(outcomes_, {})) {
        if (!failure)
            failure = outcome->failure;
        if (!unkeptDates_)
            unkeptDates_ = outcome->unkeptDates;
    }
    return failure;
}

std::optional<UnkeptDates> PendingCheckpoints::takeUnkeptDates() { return std::exchange(unkeptDates_, std::nullopt); }

}  // namespace nimbra
