#include "core/common/UiPort.h"

#include "core/texts/Texts.h"

namespace nimbra {

std::string numbersText(const RunNumbers& numbers)
{
    using texts::Id;
    std::string text = texts::format(Id::EndNumbers,
                                     {std::to_string(numbers.copied), std::to_string(numbers.upToDate),
                                      std::to_string(numbers.skipped), std::to_string(numbers.failed)});
    if (numbers.destinationNewer > 0)
        text += texts::format(Id::EndNumbersNewer, {std::to_string(numbers.destinationNewer)});
    if (numbers.keptVersions > 0)
        text += texts::format(Id::EndNumbersKept, {std::to_string(numbers.keptVersions)});
    return text;
}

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
