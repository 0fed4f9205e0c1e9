#pragma once

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

namespace nimbra {

// A script job line may set any number; only Interactive asks before the first job and
// reports the end.
enum class RunMode : std::int32_t { Silent = 0, Interactive = 1 };

// The stop of a run (the stop button, the confirmation's abort, an interrupt): every check
// of the run reads it, and every wait of the run for the worker ends on it at once.
//
// Threads: request() and requested() on any thread (a signal handler excepted); clear()
// on the interface thread.
class RunStop {
public:
    void request();
    bool requested() const;
    // Forgets a stop asked for before: each job starts unstopped.
    void clear();
    // What a wait ends on; a later clear() leaves it as it was.
    std::stop_token token() const;

private:
    mutable std::mutex mutex_;
    std::stop_source source_;
};

// Shared variables of a copy run; they live for the whole process.
struct RunState {
    RunStop stop;
    std::int32_t copyCount = 0;
    std::int32_t searchCount = 0;
    // Entries of the folders listed so far in the run, those searched among them: the
    // walk lists each folder before it goes through it.
    std::int64_t foundCount = 0;
    RunMode runMode = RunMode::Interactive;
    std::string currentFileName;
};

}  // namespace nimbra
