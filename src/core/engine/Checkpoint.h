#pragma once

#include "os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

namespace nimbra {

class UiPort;
class Worker;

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
//
// Threads: made on the interface thread, run on the session's worker.
class Checkpoint {
public:
    // `fs`: the session's file system, which the session keeps until its worker has ended
    // and with it every checkpoint. `destinationDevice`: of the file system holding the
    // job's destination folder.
    // `spreadOver`: a worker whose pool sets the dates side by side (a remote disk, where
    // each waits on the wire); without one they are set one after another.
    Checkpoint(os::FileSystem& fs, std::string destination, std::uint64_t destinationDevice, std::vector<OwedDate> owed,
               Worker* spreadOver = nullptr);

    // No failure when every medium took it. Otherwise the copies keep their provisional
    // dates, and the next run copies them again.
    CheckpointOutcome run();

private:
    std::optional<UnkeptDates> readBack(const std::vector<const OwedDate*>& dated) const;

    os::FileSystem& fs_;
    std::string destination_;
    std::uint64_t destinationDevice_;
    std::vector<OwedDate> owed_;
    Worker* spreadOver_;
};

// The checkpoints given to the worker whose outcome is not told yet. A job waits for its
// checkpoint unless it is stopped; then it ends at once and the checkpoint goes on. The
// run that gave them tells what a stop left untold before its next run begins, and before
// it ends: the program never ends before its checkpoints.
//
// Threads: the interface thread; the checkpoints run on the worker.
class PendingCheckpoints {
public:
    explicit PendingCheckpoints(Worker& worker) : worker_(worker) {}
    PendingCheckpoints(const PendingCheckpoints&) = delete;
    PendingCheckpoints& operator=(const PendingCheckpoints&) = delete;

    // Gives the checkpoint to the worker: it runs once everything given before it has ended.
    void add(Checkpoint checkpoint);
    // Waits for everything given to the worker while the front end keeps answering, and
    // gives out the first failed checkpoint among them once. With `stop`, gives up as soon
    // as that is asked for and leaves the work to go on; a later wait gives out its failure.
    std::optional<CheckpointFailure> wait(UiPort& ui, std::stop_token stop = {});
    // The first dates a medium did not keep, found by the checkpoints a wait saw end; once.
    std::optional<UnkeptDates> takeUnkeptDates();

private:
    Worker& worker_;
    // Written by each checkpoint on the worker, read once the worker has seen it end.
    std::vector<std::shared_ptr<const CheckpointOutcome>> outcomes_;
    std::optional<UnkeptDates> unkeptDates_;
};

}  // namespace nimbra
