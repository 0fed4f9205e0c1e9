/*
 * Keeps track of checkpoints running on other threads and of span pumps given up but not yet idle.
 * add() chains each checkpoint behind the one before, so a single future stands for them all;
 * keep() stores the pumps. wait() then releases idle pumps and collects the chain's outcome, and
 * takeUnkeptDates() hands over the dates put aside there.
 */
#include "core/engine/BackgroundWork.h"

#include "core/common/UiPort.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace nimbra {

BackgroundWork::~BackgroundWork()
{
    if (checkpoints_.valid())
        checkpoints_.wait();
}

void BackgroundWork::add(Checkpoint checkpoint)
{
    // The earlier future moves into the new task, which waits for it first: checkpoints run in the
    // order added, and the caller is not held up.
    checkpoints_ = std::async(std::launch::async,
                              [before = std::move(checkpoints_), checkpoint = std::move(checkpoint)]() mutable {
                                  CheckpointOutcome outcome;
                                  if (before.valid())
                                      outcome = before.get();
                                  CheckpointOutcome own = checkpoint.run();
                                  // The earliest failure wins; a later checkpoint still runs after
                                  // it.
                                  if (!outcome.failure)
                                      outcome.failure = std::move(own.failure);
                                  if (!outcome.unkeptDates)
                                      outcome.unkeptDates = std::move(own.unkeptDates);
                                  return outcome;
                              });
}

void BackgroundWork::keep(SpanPump spans) { givenUp_.push_back(std::move(spans)); }

bool BackgroundWork::checkpointsEnded() const
{
    return !checkpoints_.valid() || checkpoints_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool BackgroundWork::ended() const
{
    return checkpointsEnded()
        && std::all_of(givenUp_.begin(), givenUp_.end(), [](const SpanPump& spans) { return spans.idle(); });
}

std::optional<CheckpointFailure> BackgroundWork::wait(UiPort& ui, const std::atomic<bool>* stop)
{
    waitUnlessStopped(ui, stop, [this](std::chrono::milliseconds within) {
        // The future can be waited on and wakes at its end, whereas pumps are only polled through
        // idle().
        if (!checkpointsEnded())
            checkpoints_.wait_for(within);
        else if (!ended())
            std::this_thread::sleep_for(within);  // only spans given up are left
        return ended();
    });
    // Files given up are let go of here, on the thread that made them.
    givenUp_.remove_if([](const SpanPump& spans) { return spans.idle(); });
    // After a stop the chain may still be running; its future stays for a later wait() to collect.
    if (!checkpoints_.valid() || !checkpointsEnded())
        return std::nullopt;
    // get() leaves the future invalid, so an outcome is reported once.
    CheckpointOutcome outcome = checkpoints_.get();
    if (!unkeptDates_)
        unkeptDates_ = std::move(outcome.unkeptDates);
    return outcome.failure;
}

std::optional<UnkeptDates> BackgroundWork::takeUnkeptDates() { return std::exchange(unkeptDates_, std::nullopt); }

}  // namespace nimbra
