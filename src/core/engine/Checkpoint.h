#pragma once

#include "os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace nimbra {

// A new copy whose data may not be on the medium yet, with the date it is owed.
struct OwedDate {
    std::shared_ptr<os::Folder> folder;
    std::uint64_t device = 0;  // of the file system holding the folder
    std::string name;
    os::FileId id;  // of the file written: another one put at its name since is not dated
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
};

// A checkpoint the medium refused: the destination folder of its job and the reason.
struct CheckpointFailure {
    std::string destination;
    std::error_code error;
};

// Dates a medium took and did not keep, as read back from some of the copies.
struct UnkeptDates {
    std::string destination;  // the job's destination folder
    bool later = false;       // the medium shows later dates than were set
};

struct CheckpointOutcome {
    std::optional<CheckpointFailure> failure;
    std::optional<UnkeptDates> unkeptDates;
};

// Flush, date, flush for what a job wrote since its previous checkpoint: a copy gets its
// own date only once its data is on the medium, and the dates reach the medium before the
// checkpoint ends. It holds all it needs, so that it can end after its job has.
class Checkpoint {
public:
    // `destinationDevice`: of the file system holding the job's destination folder.
    Checkpoint(os::FileSystem& fs, std::string destination, std::uint64_t destinationDevice,
               std::vector<OwedDate> owed);

    // No failure when every medium took it. Otherwise the copies keep their provisional
    // dates, and the next run copies them again.
    CheckpointOutcome run();

private:
    std::optional<UnkeptDates> readBack(const std::vector<const OwedDate*>& dated) const;

    os::FileSystem* fs_;
    std::string destination_;
    std::uint64_t destinationDevice_;
    std::vector<OwedDate> owed_;
};

}  // namespace nimbra
