#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace nimbra {

// Shared variables of a copy run; they live for the whole process.
struct RunState {
    // Atomic, so that an interrupt signal may set it while the run goes on.
    std::atomic<bool> abortRequested{false};
    std::int32_t copyCount = 0;
    std::int32_t searchCount = 0;
    std::int32_t runMode = 1;
    std::string currentFileName;
};

}  // namespace nimbra
