#pragma once

#include "os/Errors.h"

#include <optional>

namespace nimbra::os {

// The one decision each OS makes for the failure kinds, beside platformError, in its own
// small file (posix/PosixErrors.cpp): the kind a code of this system belongs to; nullopt
// when the messages know none.
std::optional<Failure> kindOfPlatformCode(const std::error_code& code) noexcept;

}  // namespace nimbra::os
