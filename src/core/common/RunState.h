#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace nimbra {

// A script job line may set any number; only Interactive asks before the first job and
// reports the end.
enum class RunMode : std::int32_t { Silent = 0, Interactive = 1 };

// Shared variables of a copy run; they live for the whole process.
struct RunState {
    // Atomic, so that an interrupt signal may set it while the run goes on.
    std::atomic<bool> abortRequested{false};
    std::int32_t copyCount = 0;
    std::int32_t searchCount = 0;
    // Entries of the folders listed so far in the run, those searched among them: the
    // walk lists each folder before it goes through it.
    std::int64_t foundCount = 0;
    RunMode runMode = RunMode::Interactive;
    std::string currentFileName;
};

}  // namespace nimbra
