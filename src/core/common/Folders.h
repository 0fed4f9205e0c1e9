#pragma once

#include <string>

namespace nimbra {

namespace os {
class FileSystem;
}

// Creates `folder` with every missing folder above it, parents first.
// 1: it existed; 2: it was created; 0: it could not be created.
int EnsureFolder(os::FileSystem& fs, const std::string& folder);

}  // namespace nimbra
