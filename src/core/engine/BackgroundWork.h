#pragma once

#include "core/engine/Checkpoint.h"
#include "core/engine/SpanPump.h"

#include <atomic>
#include <future>
#include <list>
#include <optional>

namespace nimbra {

class UiPort;

// Work that may outlive its job: the checkpoints, which run here one after another on
// threads of their own, and the span under way of a large file that was given up. A job
// waits for its checkpoints unless it is stopped; then it ends at once and they go on. Whatever comes next and writes (the next run), and the
// program before it ends, waits for them, so that a checkpoint still ends before a later
// copy could be dated by it.
class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    // Waits for all of it: the program never ends before its checkpoints.
    ~BackgroundWork();

    // Starts a checkpoint on a thread of its own; it runs once those before it have ended.
    void add(Checkpoint checkpoint);
    // Keeps the spans of a file that was given up until the one under way has ended.
    void keep(SpanPump spans);

    // Waits for everything while the front end keeps answering, and gives out the first
    // failed checkpoint among them once. With `stop`, gives up as soon as that is set and
    // leaves the work to go on; a later wait gives out its failure.
    std::optional<CheckpointFailure> wait(UiPort& ui, const std::atomic<bool>* stop = nullptr);
    // The first dates a medium did not keep, found by the checkpoints a wait saw end; once.
    std::optional<UnkeptDates> takeUnkeptDates();

private:
    bool checkpointsEnded() const;
    bool ended() const;

    std::future<CheckpointOutcome> checkpoints_;
    std::list<SpanPump> givenUp_;
    std::optional<UnkeptDates> unkeptDates_;
};

}  // namespace nimbra
