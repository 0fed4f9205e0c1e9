#include "core/common/Worker.h"

#include "core/common/UiPort.h"

#include <utility>

namespace nimbra {

Worker::Worker() : thread_([this](std::stop_token stop) { run(stop); }) {}

// The jthread asks its loop to stop and joins it; the loop stops only once the queue is empty.
Worker::~Worker() = default;

std::shared_ptr<Worker::Task> Worker::post(std::function<void(std::stop_token)> work)
{
    auto task = std::make_shared<Task>(std::move(work));
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(task);
        ++unfinished_;
    }
    queued_.notify_one();
    return task;
}

bool Worker::idle() const
{
    std::lock_guard lock(mutex_);
    return unfinished_ == 0;
}

void Worker::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, stop, [this] { return !queue_.empty(); });
        if (queue_.empty())
            return;  // asked to stop, and nothing is left to run
        std::shared_ptr<Task> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task->work_(task->stop_.get_token());
        task->work_ = nullptr;
        lock.lock();
        --unfinished_;
        task->ended_.store(true, std::memory_order_release);
        lock.unlock();
        news_.wake();
        lock.lock();
    }
}

bool Worker::wait(UiPort& ui, const std::function<bool()>& ended, std::stop_token stop)
{
    if (ended())
        return true;
    if (stop.stop_requested())
        return false;
    // A stop is news too: the wait ends on it at once, whichever thread asks for it.
    const std::stop_callback onStop(stop, [this] { news_.wake(); });
    ui.waitUntil([&] { return ended() || stop.stop_requested(); }, news_);
    return ended();
}

bool Worker::waitForAll(UiPort& ui, std::stop_token stop)
{
    const auto allEnded = [this] { return idle(); };
    return wait(ui, allEnded, std::move(stop));
}

bool Worker::block(const std::function<bool()>& ended, std::optional<std::chrono::microseconds> within)
{
    if (!within)
        return news_.block(ended);
    return news_.block(ended, std::chrono::steady_clock::now() + *within);
}

}  // namespace nimbra
