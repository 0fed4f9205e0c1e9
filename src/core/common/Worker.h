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
// The queue is the worker's and the thread takes from it; more threads could take from the
// same queue (many small files on slow media), but then only the start of the tasks keeps
// their order, and the tasks that rely on order would have to say so.
//
// Threads: its own thread runs the tasks; everything else is called on the interface
// thread, except tell(), which a task calls.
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
    void run(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<std::shared_ptr<Task>> queue_;  // under the mutex
    std::size_t unfinished_ = 0;               // under the mutex: queued or running
    Wakeup news_;
    // Last: it starts once the rest is made, and has ended before the rest goes.
    std::jthread thread_;
};

}  // namespace nimbra
