#include "core/common/UiPort.h"

namespace nimbra {

bool waitUnlessStopped(UiPort& ui, const std::atomic<bool>* stop,
                       const std::function<bool(std::chrono::milliseconds)>& endedWithin)
{
    // The stop is a flag, not an event: the wait looks at it this often.
    constexpr std::chrono::milliseconds kStopLook{10};
    auto stopped = [stop] { return stop != nullptr && stop->load(); };
    if (endedWithin(std::chrono::milliseconds(0)))
        return true;
    if (stopped())
        return false;
    return ui.waitFor([&] {
        while (!endedWithin(kStopLook)) {
            if (stopped())
                return false;
        }
        return true;
    });
}

}  // namespace nimbra
