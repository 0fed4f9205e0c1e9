#pragma once

#include "os/Errors.h"

#include <span>

namespace nimbra::os {

// The one decision each OS makes for the failure kinds, in its own small file
// (posix/PosixErrors.cpp, win32/Win32Errors.cpp): which of its codes belong to a kind.
struct KindCodes {
    Failure kind;
    int codes[3];  // the first stands for the kind; 0 fills the rest
};
std::span<const KindCodes> platformKinds() noexcept;
// Whether a code is one of the system's own numbers that the table speaks of.
bool isPlatformCode(const std::error_code& code) noexcept;

}  // namespace nimbra::os
