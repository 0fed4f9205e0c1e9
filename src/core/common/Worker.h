#pragma once

#include "core/common/Wakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace nimbra {

class UiPort;

// The one owner of the work done off the interface thread: a large file's spans, the
// checkpoints and the release of files given up. The walk, the decisions and every
// question stay on the interface thread; what must not hold it up (a disk that takes its
// time) is a task here. Tasks run one after another in the order they were given, so
// queue order alone makes a task wait for those given before it: a run's checkpoint never
// overtakes the spans or the checkpoint of a job stopped before it.
//
// A session makes one and destroys it after everything that gives it tasks; destroying it
// runs every task still queued to its end.
//
// A worker starts with one thread and can be widened to a small pool (a remote disk, where
// each call waits on the wire). The tasks given by post() stay in their order, whatever
// the width: one of them runs at a time, each once the one before has ended. Tasks given
// by postAhead() promise that nothing relies on their order: any free thread takes them,
// first in first out, beside each other and beside the ordered ones. A worker of one
// thread runs both kinds in the order they were given.
//
// Threads: its threads run the tasks; everything else is called on the interface thread,
// except tell(), which a task calls.
class Worker {
public:
    // One task given to the worker.
    class Task {
    public:
        explicit Task(std::function<void(std::stop_token)> work) : work_(std::move(work)) {}
        // Whatever the task did is seen by the thread that sees this true.
        bool ended() const { return ended_.load(std::memory_order_acquire); }
        // The task's own stop: it sees it at its next look at its stop token.
        void requestStop() { stop_.request_stop(); }

    private:
        friend class Worker;
        std::function<void(std::stop_token)> work_;
        std::stop_source stop_;
        std::atomic<bool> ended_{false};
    };

    Worker();
    // Runs every task still queued to its end, then ends the thread.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues `work`: it runs on the worker once every task given before it has ended, with
    // the stop token of the returned task. What `work` holds is let go of on the worker too.
    // A task must not throw.
    std::shared_ptr<Task> post(std::function<void(std::stop_token)> work);
    // Queues `work` as a task that needs no order: it runs on the first thread free,
    // perhaps before tasks given earlier and beside them.
    std::shared_ptr<Task> postAhead(std::function<void(std::stop_token)> work);
    // Grows the pool to `threads` threads in all (never shrinks it).
    void widen(std::size_t threads);
    std::size_t threads() const;
    // Calls each(0) to each(count - 1) on this thread and, beside it, on the pool's free
    // threads; returns once every call has ended. For a task (a checkpoint's many small
    // calls), or the interface thread.
    void spread(std::size_t count, const std::function<void(std::size_t)>& each);
    // Whether every task given so far has ended.
    bool idle() const;
    // From a task: news that a wait may be waiting for (a span moved). A task's end is news
    // of itself.
    void tell() { news_.wake(); }

    // Waits until `ended()` holds, or until `stop` is asked for; false for the stop. The
    // front end keeps answering meanwhile (its stop button among others). `ended` is asked
    // on this thread, at first and after each piece of news.
    bool wait(UiPort& ui, const std::function<bool()>& ended, std::stop_token stop = {});
    // Waits as `wait` does for every task given so far.
    bool waitForAll(UiPort& ui, std::stop_token stop = {});
    // Waits as `wait` does, but without the front end: for a wait that is short unless the
    // disk holds it up, at most `within` when given. Whether `ended()` holds.
    bool block(const std::function<bool()>& ended, std::optional<std::chrono::microseconds> within = std::nullopt);

private:
    std::shared_ptr<Task> queue(std::deque<std::shared_ptr<Task>>& queue, std::function<void(std::stop_token)> work);
    // Under the mutex: the next task this thread may take, with whether it is an ordered one.
    std::shared_ptr<Task> take(bool& ordered);
    bool anyToTake() const;
    void run(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<std::shared_ptr<Task>> ordered_;  // under the mutex
    std::deque<std::shared_ptr<Task>> ahead_;    // under the mutex
    bool orderedRunning_ = false;                // under the mutex
    std::size_t unfinished_ = 0;                 // under the mutex: queued or running
    std::atomic<std::size_t> width_{0};          // the threads' number, for the tasks to read
    Wakeup news_;
    // Last: they start once the rest is made, and have ended before the rest goes. Only
    // the interface thread adds to it.
    std::vector<std::jthread> threads_;
};

}  // namespace nimbra
