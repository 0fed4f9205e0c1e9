#pragma once

#include "os/FileSystem.h"

#include <string>
#include <system_error>

namespace nimbra::os::posix {

// The file system that the open file or folder `fd` lies on.
Volume volumeOf(int fd, std::error_code& error);

// The Volume::id of the file system with this UUID, as udev and the disk service name it.
std::string volumeIdOfUuid(const std::string& uuid);

}  // namespace nimbra::os::posix
