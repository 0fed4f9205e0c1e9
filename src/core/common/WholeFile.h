#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace nimbra {

namespace os {
class Reader;
}

// Everything from the reader's position to the end of its file; nothing when a read
// fails, with the reason in `error`.
std::optional<std::string> readWholeFile(os::Reader& reader, std::error_code& error);

}  // namespace nimbra
