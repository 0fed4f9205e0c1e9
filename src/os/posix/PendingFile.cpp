/*
 * Keeps one name and its folder handle in static storage, so that removal from a signal handler
 * needs only an atomic exchange and unlinkat.
 */
#include "os/posix/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <cstring>

namespace nimbra::os::posix {
namespace {

char pendingName[PATH_MAX];
int pendingFolder = -1;
std::atomic<bool> pending{false};

void closeFolder()
{
    if (pendingFolder >= 0)
        ::close(pendingFolder);
    pendingFolder = -1;
}

}  // namespace

void rememberPendingFile(int folderFd, const std::string& name)
{
    // Lowered first and raised last: an interrupt in between finds nothing pending rather than a
    // half-copied name or a closed handle.
    pending = false;
    closeFolder();
    // A name that does not fit with its terminator goes unremembered.
    if (name.size() >= sizeof pendingName)
        return;
    // A handle of our own: the caller may close its folder before it forgets the file.
    if (folderFd != AT_FDCWD && (pendingFolder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)) < 0)
        return;
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pending = true;
}

void forgetPendingFile()
{
    if (pending.exchange(false) || pendingFolder >= 0)
        closeFolder();
}

void removePendingFile()
{
    if (pending.exchange(false))
        ::unlinkat(pendingFolder >= 0 ? pendingFolder : AT_FDCWD, pendingName, 0);
}

}  // namespace nimbra::os::posix
