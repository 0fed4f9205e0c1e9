#pragma once

#include <optional>
#include <string>

namespace nimbra {

namespace os {
class Reader;
}

// Everything from the reader's position to the end of its file; nothing when a read
// fails (the file system's lastError() holds why).
std::optional<std::string> readWholeFile(os::Reader& reader);

}  // namespace nimbra
