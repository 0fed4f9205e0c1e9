#include "core/common/Wakeup.h"

#include <algorithm>

namespace nimbra {

void Wakeup::wake()
{
    std::lock_guard lock(mutex_);
    ++wakes_;
    // Under the lock, so that a listener that has gone is never called.
    for (const std::function<void()>* notify : listeners_)
        (*notify)();
    woken_.notify_all();
}

bool Wakeup::block(const std::function<bool()>& ended, std::optional<Deadline> deadline)
{
    for (;;) {
        // The count is read before the question is asked: a change after it brings a wake
        // that this wait cannot miss.
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = wakes_;
        }
        if (ended())
            return true;
        std::unique_lock lock(mutex_);
        const auto woken = [&] { return wakes_ != seen; };
        if (!deadline)
            woken_.wait(lock, woken);
        else if (!woken_.wait_until(lock, *deadline, woken)) {
            lock.unlock();
            return ended();
        }
    }
}

Wakeup::Listener::Listener(Wakeup& wakeup, std::function<void()> notify) : wakeup_(wakeup), notify_(std::move(notify))
{
    std::lock_guard lock(wakeup_.mutex_);
    wakeup_.listeners_.push_back(&notify_);
}

Wakeup::Listener::~Listener()
{
    std::lock_guard lock(wakeup_.mutex_);
    std::erase(wakeup_.listeners_, &notify_);
}

}  // namespace nimbra
