#pragma once

#include <string>

namespace nimbra::os::posix {

// The file being written right now, so that an interrupt that ends the process at once
// can remove it instead of leaving it behind.
void rememberPendingFile(const std::string& path);
void forgetPendingFile();
// Async-signal-safe.
void removePendingFile();

}  // namespace nimbra::os::posix
