#include "core/engine/BackgroundWork.h"

#include "core/common/UiPort.h"

#include <chrono>

namespace nimbra {

BackgroundWork::~BackgroundWork()
{
    if (checkpoints_.valid())
        checkpoints_.wait();
}

void BackgroundWork::add(Checkpoint checkpoint)
{
    checkpoints_ = std::async(std::launch::async,
                              [before = std::move(checkpoints_), checkpoint = std::move(checkpoint)]() mutable {
                                  std::optional<CheckpointFailure> failure;
                                  if (before.valid())
                                      failure = before.get();
                                  std::optional<CheckpointFailure> own = checkpoint.run();
                                  return failure ? failure : own;
                              });
}

bool BackgroundWork::ended() const
{
    return !checkpoints_.valid() || checkpoints_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<CheckpointFailure> BackgroundWork::wait(UiPort& ui, const std::atomic<bool>* stop)
{
    waitUnlessStopped(ui, stop, [this](std::chrono::milliseconds within) {
        if (checkpoints_.valid())
            checkpoints_.wait_for(within);
        return ended();
    });
    if (!checkpoints_.valid() || !ended())
        return std::nullopt;
    return checkpoints_.get();
}

}  // namespace nimbra
