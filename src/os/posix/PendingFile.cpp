#include "os/posix/PendingFile.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace nimbra::os::posix {
namespace {

char pendingPath[PATH_MAX];
std::atomic<bool> pending{false};

}  // namespace

void rememberPendingFile(const std::string& path)
{
    pending = false;
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pending = true;
}

void forgetPendingFile() { pending = false; }

void removePendingFile()
{
    if (pending.exchange(false))
        ::unlink(pendingPath);
}

}  // namespace nimbra::os::posix
