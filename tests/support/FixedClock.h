#pragma once

#include "os/Clock.h"

#include <cstdint>
#include <optional>

namespace nimbra::test {

// A clock whose "now" a test sets. Local time is the system zone's, or one fixed local
// time for tests and fuzz targets whose results must not depend on the machine's zone
// (that clock turns no local time back into seconds).
class FixedClock : public os::Clock {
public:
    explicit FixedClock(std::int64_t now) : now_(now) {}
    FixedClock(std::int64_t now, const os::LocalTime& local) : now_(now), local_(local) {}

    void set(std::int64_t now) { now_ = now; }
    // From now on each look moves the clock on by `seconds`.
    void tickEachLook(std::int64_t seconds) { tick_ = seconds; }
    std::int64_t now() override
    {
        const std::int64_t seen = now_;
        now_ += tick_;
        return seen;
    }
    os::LocalTime toLocal(std::int64_t seconds) override
    {
        return local_ ? *local_ : os::systemClock().toLocal(seconds);
    }
    std::int64_t fromLocal(const os::LocalTime& local) override
    {
        return local_ ? 0 : os::systemClock().fromLocal(local);
    }

private:
    std::int64_t now_;
    std::int64_t tick_ = 0;
    std::optional<os::LocalTime> local_;
};

// Noon of the 9th of March 2007 in every zone.
inline FixedClock march9th2007() { return FixedClock(1173441600, {2007, 3, 9, 12, 0, 0}); }

}  // namespace nimbra::test
