#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace nimbra {

// How work off the interface thread tells the interface thread, waiting for it, to look
// again: a task ended, a span moved, a stop was asked for. A wait asks its own question
// (`ended`) after each wake, so a wake needs to say nothing, and a wake too many costs
// one look.
//
// Threads: wake() on any thread; block() and Listener on the thread that waits.
class Wakeup {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Whatever a wait asks may have changed.
    void wake();

    // Blocks this thread until `ended()` holds or `deadline` has passed, asking after each
    // wake; whether it holds. For front ends with no events of their own to answer.
    bool block(const std::function<bool()>& ended, std::optional<Deadline> deadline = std::nullopt);

    // While it lives, each wake also calls `notify`, on the waking thread: a front end whose
    // own loop waits learns of wakes so. `notify` may only hand the news on (post an event,
    // ring a bell), never wait.
    class Listener {
    public:
        Listener(Wakeup& wakeup, std::function<void()> notify);
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

    private:
        Wakeup& wakeup_;
        std::function<void()> notify_;
    };

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    std::uint64_t wakes_ = 0;                              // under the mutex
    std::vector<const std::function<void()>*> listeners_;  // under the mutex
};

}  // namespace nimbra
