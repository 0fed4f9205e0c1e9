#pragma once

#include <cstdint>

namespace nimbra::os {

// A calendar date and time of day in the local time zone.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() = 0;  // seconds since 1970-01-01 UTC
    virtual LocalTime toLocal(std::int64_t secondsSinceEpoch) = 0;
    virtual std::int64_t fromLocal(const LocalTime& local) = 0;
    // A count of microseconds that only grows, for measuring how long work takes.
    // A clock that does not keep one (a test's) lets no time pass. Threads: also called on
    // the session's worker, which measures a large file's spans, but never by two threads
    // at once.
    virtual std::int64_t steadyMicroseconds() { return 0; }
};

Clock& systemClock();

}  // namespace nimbra::os
