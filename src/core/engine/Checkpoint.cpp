#include "core/engine/Checkpoint.h"

#include <algorithm>

namespace nimbra {

Checkpoint::Checkpoint(os::FileSystem& fs, std::string destination, std::uint64_t destinationDevice,
                       std::vector<OwedDate> owed)
    : fs_(&fs), destination_(std::move(destination)), destinationDevice_(destinationDevice), owed_(std::move(owed))
{
}

std::optional<CheckpointFailure> Checkpoint::run()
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
        return fs_->flush(destination_, error)
            && std::all_of(otherMedia.begin(), otherMedia.end(),
                           [&](os::Folder* folder) { return folder->flush(error); });
    };
    if (!flushAll())
        return CheckpointFailure{destination_, error};
    if (owed_.empty())
        return std::nullopt;
    // A date that cannot be set leaves a provisional date behind at worst: the next run
    // copies that file again. A file another program put at a copy's name keeps its own.
    std::error_code ignored;
    for (const OwedDate& date : owed_)
        date.folder->setModifiedIfSame(date.name, date.id, date.seconds, date.nanos, ignored);
    if (!flushAll())
        return CheckpointFailure{destination_, error};
    return std::nullopt;
}

}  // namespace nimbra
