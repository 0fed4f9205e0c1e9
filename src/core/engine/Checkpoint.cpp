#include "core/engine/Checkpoint.h"

#include "core/common/Worker.h"

#include <algorithm>
#include <utility>

namespace nimbra {
namespace {

// Copies whose dates are read back after each checkpoint: a disk that keeps no dates
// keeps none of them, so a few tell it at the cost of a few look-ups.
constexpr std::size_t kDatesReadBack = 4;

// What any disk may round a date to (FAT keeps two-second steps).
constexpr std::int64_t kDateSlackNanos = 2'000'000'000;

}  // namespace

Checkpoint::Checkpoint(os::FileSystem& fs, std::string destination, std::uint64_t destinationDevice,
                       std::vector<OwedDate> owed, Worker* spreadOver)
    : fs_(fs), destination_(std::move(destination)), destinationDevice_(destinationDevice), owed_(std::move(owed)),
      spreadOver_(spreadOver)
{
}

CheckpointOutcome Checkpoint::run()
{
    // Copies may lie on file systems mounted inside the destination: each one is flushed.
    std::vector<std::uint64_t> devices{destinationDevice_};
    std::vector<os::Folder*> otherMedia;
    for (const OwedDate& date : owed_) {
        if (std::find(devices.begin(), devices.end(), date.device) == devices.end()) {
            devices.push_back(date.device);
            otherMedia.push_back(date.folder.get());
        }
    }
    std::error_code error;
    auto flushAll = [&] {
        return fs_.flush(destination_, error)
            && std::all_of(otherMedia.begin(), otherMedia.end(),
                           [&](os::Folder* folder) { return folder->flush(error); });
    };
    if (!flushAll())
        return {CheckpointFailure{destination_, error}, std::nullopt};
    if (owed_.empty())
        return {};
    // A date that cannot be set leaves a provisional date behind at worst: the next run
    // copies that file again. A file another program put at a copy's name keeps its own.
    std::vector<char> taken(owed_.size(), 0);
    const auto setDate = [&](std::size_t i) {
        const OwedDate& date = owed_[i];
        std::error_code ignored;
        taken[i] = date.folder->setModifiedIfSame(date.name, date.id, date.seconds, date.nanos, ignored);
    };
    if (spreadOver_ != nullptr) {
        spreadOver_->spread(owed_.size(), setDate);
    } else {
        for (std::size_t i = 0; i < owed_.size(); ++i)
            setDate(i);
    }
    std::vector<const OwedDate*> dated;
    for (std::size_t i = 0; i < owed_.size(); ++i) {
        if (taken[i])
            dated.push_back(&owed_[i]);
    }
    if (!flushAll())
        return {CheckpointFailure{destination_, error}, std::nullopt};
    return {std::nullopt, readBack(dated)};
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
    worker_.post(
        [checkpoint = std::move(checkpoint), outcome](std::stop_token) mutable { *outcome = checkpoint.run(); });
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
