#include "support/RecordingUi.h"
#include "support/TempDir.h"

#include "core/common/RunState.h"
#include "core/common/Worker.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace nimbra::test {
namespace {

// Tasks run in the order they were given, each once the one before has ended, and the
// worker's end runs whatever is still queued: no task is ever dropped.
TEST(WorkerTest, TasksRunInTheirOrderAndTheEndRunsThoseStillQueued)
{
    std::vector<int> ran;
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    std::shared_ptr<Worker::Task> last;
    {
        Worker worker;
        worker.post([release](std::stop_token) { release.wait(); });
        for (int i = 0; i < 3; ++i)
            last = worker.post([&ran, i](std::stop_token) { ran.push_back(i); });
        EXPECT_FALSE(worker.idle());
        EXPECT_FALSE(last->ended());
        released.set_value();
    }
    EXPECT_TRUE(last->ended());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

// A worker's end asks its thread to stop while the thread may still be leaving its wait for
// the queue: the stop's callback and the wait's end meet, and neither may wait for the other
// for good (MinGW's semaphores once lost that wake-up about once in six ends).
TEST(WorkerTest, ManyWorkersEndWhileTheirThreadsLeaveTheirWait)
{
    for (int i = 0; i < 1000; ++i) {
        Worker worker;
        const auto task = worker.post([](std::stop_token) {});
        EXPECT_TRUE(worker.block([&] { return task->ended(); }));
    }
}

// A stop asked for on another thread ends a wait at once, while the task goes on; the
// task's own stop ends the task.
TEST(WorkerTest, AStopEndsTheWaitAndATasksOwnStopEndsTheTask)
{
    Worker worker;
    RecordingUi ui;
    RunStop stop;
    std::promise<void> started;
    std::future<void> running = started.get_future();
    const auto task = worker.post([&](std::stop_token own) {
        started.set_value();
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, own, [] { return false; });
    });
    running.wait();
    std::thread stopper([&] { stop.request(); });
    EXPECT_FALSE(worker.wait(
        ui, [&] { return task->ended(); }, stop.token()));
    stopper.join();
    EXPECT_FALSE(task->ended());

    stop.clear();
    EXPECT_FALSE(stop.requested());
    task->requestStop();
    EXPECT_TRUE(worker.wait(
        ui, [&] { return task->ended(); }, stop.token()));
}

// Widened to a pool, tasks that need no order run side by side (two that wait for each
// other both end), while ordered tasks still run one at a time in their order.
TEST(WorkerTest, APoolRunsTasksAheadSideBySideAndOrderedOnesStillInOrder)
{
    Worker worker;
    worker.widen(3);
    EXPECT_EQ(worker.threads(), 3u);
    std::promise<void> firstStarted, secondStarted;
    std::shared_future<void> first = firstStarted.get_future().share();
    std::shared_future<void> second = secondStarted.get_future().share();
    const auto a = worker.postAhead([&](std::stop_token) {
        firstStarted.set_value();
        second.wait();
    });
    const auto b = worker.postAhead([&](std::stop_token) {
        secondStarted.set_value();
        first.wait();
    });
    std::mutex mutex;
    std::vector<int> ran;
    int running = 0;
    int mostAtOnce = 0;
    std::shared_ptr<Worker::Task> last;
    for (int i = 0; i < 20; ++i) {
        last = worker.post([&, i](std::stop_token) {
            {
                std::lock_guard lock(mutex);
                mostAtOnce = std::max(mostAtOnce, ++running);
                ran.push_back(i);
            }
            std::this_thread::yield();
            std::lock_guard lock(mutex);
            --running;
        });
    }
    EXPECT_TRUE(worker.block([&] { return a->ended() && b->ended() && last->ended(); }));
    std::vector<int> inOrder(20);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(ran, inOrder);
    EXPECT_EQ(mostAtOnce, 1);
}

}  // namespace
}  // namespace nimbra::test
