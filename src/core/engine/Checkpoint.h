#pragma once

#include "os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

namespace nimbra {

class UiPort;
class Worker;

namespace os {
class Clock;
}

// What flushing a whole file system and flushing copies one by one were seen to cost, so
// that a checkpoint takes the cheaper way. 0 until seen.
//
// Threads: the checkpoints', on the worker, which runs them one after the other.
struct FlushCosts {
    double bytesPerMicrosecond = 0;  // a whole file system's flush of what the system held to write
    double microsecondsPerCopy = 0;  // flushing and dating copies one by one
};

// A new copy whose data may not be on the medium yet, with the date it is owed; or one
// put on the medium before it was named, which carries its date already.
struct OwedDate {
    std::shared_ptr<os::Folder> folder;
    std::uint64_t device = 0;  // of the file system holding the folder
    std::string name;
    os::FileId id;  // of the file written: another one put at its name since is not dated
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
    std::int64_t bytes = 0;
    bool dated = false;  // carries its date: only its name is to go on the medium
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
// own date only once its data is on the medium, and the dates and the copies' names reach
// the medium before the job's last checkpoint ends. Flushing a whole file system also waits for
// every other program's writes to it: where the system holds much more to write than
// the copies, the copies and their folders are flushed one by one instead. It holds all
// it needs, so that it can end after its job has.
//
// Threads: made on the interface thread, run on the session's worker.
class Checkpoint {
public:
    // `fs`: the session's file system, which the session keeps until its worker has ended
    // and with it every checkpoint. `destinationDevice`: of the file system holding the
    // job's destination folder. `jobEnds`: the job's last checkpoint, which flushes the
    // dates it set; within a job a flush of the whole file system is left to the next
    // checkpoint, whose first flush takes them too. `spreadOver`: a worker whose pool sets
    // the dates side by side (a remote disk, where each waits on the wire); without one
    // they are set one after another.
    Checkpoint(os::FileSystem& fs, os::Clock& clock, std::string destination, std::uint64_t destinationDevice,
               std::vector<OwedDate> owed, bool jobEnds = true, Worker* spreadOver = nullptr);

    // No failure when every medium took it. Otherwise the copies keep their provisional
    // dates, and the next run copies them again. `costs`: what earlier checkpoints saw,
    // and now this one too.
    CheckpointOutcome run(FlushCosts& costs);

private:
    void readBackDatedAtOnce();
    bool keeps(const OwedDate& date) const;
    bool flushesOwnFiles(std::int64_t unwritten, const FlushCosts& costs) const;
    void learn(FlushCosts& costs, bool ownFiles, std::int64_t unwritten, std::int64_t micros) const;
    bool flushMedia(std::error_code& error);
    std::vector<const OwedDate*> dateAfterFlushingMedia(std::error_code& error);
    std::vector<const OwedDate*> dateAfterFlushingEach(std::error_code& error);
    bool flushBatch(std::span<const OwedDate> batch, std::vector<const OwedDate*>& dated, std::error_code& error);
    bool flushFolders(std::error_code& error);
    std::optional<UnkeptDates> readBack(const std::vector<const OwedDate*>& dated) const;

    os::FileSystem& fs_;
    os::Clock& clock_;
    std::string destination_;
    std::uint64_t destinationDevice_;
    std::vector<OwedDate> owed_;
    bool jobEnds_;
    Worker* spreadOver_;
    bool datesKeptAtOnce_ = true;
};

// The checkpoints given to the worker whose outcome is not told yet. A job waits for its
// checkpoint unless it is stopped; then it ends at once and the checkpoint goes on. The
// run that gave them tells what a stop left untold before its next run begins, and before
// it ends: the program never ends before its checkpoints.
//
// Threads: the interface thread; the checkpoints run on the worker.
class PendingCheckpoints {
public:
    // `costs`: what flushes are taken to cost until the checkpoints have seen it.
    explicit PendingCheckpoints(Worker& worker, FlushCosts costs = {})
        : worker_(worker), costs_(std::make_shared<FlushCosts>(costs))
    {
    }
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
    std::shared_ptr<FlushCosts> costs_;  // the worker's, as the checkpoints go
    // Written by each checkpoint on the worker, read once the worker has seen it end.
    std::vector<std::shared_ptr<const CheckpointOutcome>> outcomes_;
    std::optional<UnkeptDates> unkeptDates_;
};

}  // namespace nimbra
