#pragma once

#include <cstdint>
#include <string>

namespace nimbra::os::posix {

// The files being written right now under temporary names (several at once where files
// move side by side), so that an interrupt that ends the process at once can remove them
// instead of leaving them behind. `folderFd` is the folder the name is looked up in
// (AT_FDCWD for a path); it is kept open while remembered. A file that finds no free place
// is not remembered: the next run removes it as a leftover.
// Threads: any thread; each place is taken and given back in atomic steps.
struct PendingFile {
    int slot = -1;
    std::uint32_t generation = 0;
};
PendingFile rememberPendingFile(int folderFd, const std::string& name);
// Forgets the file remembered so, unless it was forgotten already.
void forgetPendingFile(PendingFile file);
// Forgets the file of this name, renamed or removed by its folder.
void forgetPendingFile(const std::string& name);
// Async-signal-safe.
void removePendingFiles();

}  // namespace nimbra::os::posix
