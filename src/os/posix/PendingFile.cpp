#include "os/posix/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cstring>

namespace nimbra::os::posix {
namespace {

enum State : int { Free, Busy, Pending };

// One place per file written at once; a name that does not fit is not remembered.
struct Place {
    std::atomic<int> state{Free};
    std::atomic<std::uint32_t> generation{0};
    int folder = -1;  // while Busy or Pending, the taker's
    char name[256] = {};
};

std::array<Place, 72> places;

bool claim(Place& place, int from) { return place.state.compare_exchange_strong(from, Busy); }

void release(Place& place)
{
    if (place.folder >= 0)
        ::close(place.folder);
    place.folder = -1;
    place.state.store(Free);
}

}  // namespace

PendingFile rememberPendingFile(int folderFd, const std::string& name)
{
    if (name.size() >= sizeof places[0].name)
        return {};
    for (std::size_t i = 0; i < places.size(); ++i) {
        Place& place = places[i];
        if (!claim(place, Free))
            continue;
        // A handle of our own: the caller may close its folder before it forgets the file.
        if (folderFd != AT_FDCWD && (place.folder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)) < 0) {
            release(place);
            return {};
        }
        std::memcpy(place.name, name.c_str(), name.size() + 1);
        const std::uint32_t generation = place.generation.fetch_add(1) + 1;
        place.state.store(Pending);
        return {static_cast<int>(i), generation};
    }
    return {};
}

void forgetPendingFile(PendingFile file)
{
    if (file.slot < 0)
        return;
    Place& place = places[static_cast<std::size_t>(file.slot)];
    if (!claim(place, Pending))
        return;
    if (place.generation.load() == file.generation)
        release(place);
    else
        place.state.store(Pending);  // another file's by now
}

void forgetPendingFile(const std::string& name)
{
    for (Place& place : places) {
        if (!claim(place, Pending))
            continue;
        if (name == place.name)
            release(place);
        else
            place.state.store(Pending);
    }
}

void removePendingFiles()
{
    for (Place& place : places) {
        if (claim(place, Pending))
            ::unlinkat(place.folder >= 0 ? place.folder : AT_FDCWD, place.name, 0);
    }
}

}  // namespace nimbra::os::posix
