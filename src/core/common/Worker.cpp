#include "core/common/Worker.h"

#include "core/common/UiPort.h"

#include <algorithm>
#include <utility>

namespace nimbra {

Worker::Worker() { widen(1); }

// Each jthread asks its loop to stop and joins it; a loop stops only once nothing is left
// that it could take, and the thread running an ordered task goes on with the next one.
Worker::~Worker()
{
    for (std::jthread& thread : threads_)
        thread.request_stop();
    threads_.clear();
}

std::shared_ptr<Worker::Task> Worker::post(std::function<void(std::stop_token)> work)
{
    return queue(ordered_, std::move(work));
}

std::shared_ptr<Worker::Task> Worker::postAhead(std::function<void(std::stop_token)> work)
{
    // With one thread the two kinds keep one order between them, as if there were one queue.
    if (threads_.size() == 1)
        return queue(ordered_, std::move(work));
    return queue(ahead_, std::move(work));
}

std::shared_ptr<Worker::Task> Worker::queue(std::deque<std::shared_ptr<Task>>& queue,
                                            std::function<void(std::stop_token)> work)
{
    auto task = std::make_shared<Task>(std::move(work));
    {
        std::lock_guard lock(mutex_);
        queue.push_back(task);
        ++unfinished_;
    }
    queued_.notify_one();
    return task;
}

void Worker::widen(std::size_t threads)
{
    while (threads_.size() < threads)
        threads_.emplace_back([this](std::stop_token stop) { run(stop); });
    width_.store(threads_.size(), std::memory_order_relaxed);
}

// The calling thread takes part, so no call waits for a thread that is not free; a helper
// that starts once the calls are all taken ends at once.
void Worker::spread(std::size_t count, const std::function<void(std::size_t)>& each)
{
    struct Calls {
        std::atomic<std::size_t> next{0};
        std::size_t count = 0;
        const std::function<void(std::size_t)>* each = nullptr;
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t helping = 0;  // under the mutex
        void take()
        {
            for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                (*each)(i);
        }
    };
    auto calls = std::make_shared<Calls>();
    calls->count = count;
    calls->each = &each;
    const std::size_t helpers = std::min(count, width_.load(std::memory_order_relaxed)) - (count > 0 ? 1 : 0);
    for (std::size_t h = 0; h < helpers; ++h) {
        queue(ahead_, [calls](std::stop_token) {
            {
                std::lock_guard lock(calls->mutex);
                if (calls->next.load() >= calls->count)
                    return;
                ++calls->helping;
            }
            calls->take();
            std::lock_guard lock(calls->mutex);
            --calls->helping;
            calls->ended.notify_all();
        });
    }
    calls->take();
    std::unique_lock lock(calls->mutex);
    calls->ended.wait(lock, [&] { return calls->helping == 0; });
}

std::size_t Worker::threads() const { return threads_.size(); }

bool Worker::idle() const
{
    std::lock_guard lock(mutex_);
    return unfinished_ == 0;
}

bool Worker::anyToTake() const { return (!orderedRunning_ && !ordered_.empty()) || !ahead_.empty(); }

std::shared_ptr<Worker::Task> Worker::take(bool& ordered)
{
    ordered = !orderedRunning_ && !ordered_.empty();
    std::deque<std::shared_ptr<Task>>& from = ordered ? ordered_ : ahead_;
    std::shared_ptr<Task> task = std::move(from.front());
    from.pop_front();
    orderedRunning_ = orderedRunning_ || ordered;
    return task;
}

void Worker::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, stop, [this] { return anyToTake(); });
        if (!anyToTake())
            return;  // asked to stop, and nothing is left that this thread could run
        bool ordered = false;
        std::shared_ptr<Task> task = take(ordered);
        lock.unlock();
        task->work_(task->stop_.get_token());
        task->work_ = nullptr;
        lock.lock();
        --unfinished_;
        orderedRunning_ = orderedRunning_ && !ordered;
        task->ended_.store(true, std::memory_order_release);
        const bool orderedWaits = ordered && !ordered_.empty();
        lock.unlock();
        // The next ordered task may be waited for by another thread than this one.
        if (orderedWaits)
            queued_.notify_all();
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
