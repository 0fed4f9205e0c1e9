#pragma once

#include <string>

namespace nimbra::os::posix {

// The file being written right now under a temporary name, so that an interrupt that ends
// the process at once can remove it instead of leaving it behind. `folderFd` is the folder
// the name is looked up in (AT_FDCWD for a path); it is kept open while remembered.
// Threads: the interface thread alone (a discarded writer, which the worker may release,
// leaves it to the removal of the name).
void rememberPendingFile(int folderFd, const std::string& name);
void forgetPendingFile();
// Async-signal-safe.
void removePendingFile();

}  // namespace nimbra::os::posix
