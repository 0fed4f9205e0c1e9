#pragma once

#include "os/FileSystem.h"

#include <system_error>

namespace nimbra::os::posix {

// The file system that the open file or folder `fd` lies on.
Volume volumeOf(int fd, std::error_code& error);

}  // namespace nimbra::os::posix
