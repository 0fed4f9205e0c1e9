/*
 * Reads a file through an os::Reader in 64 KiB chunks until a read returns 0.
 */
#include "core/common/WholeFile.h"

#include "os/FileSystem.h"

#include <array>
#include <cstdint>

namespace nimbra {

std::optional<std::string> readWholeFile(os::Reader& reader, std::error_code& error)
{
    std::string bytes;
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        std::int64_t n = reader.read(chunk.data(), chunk.size(), error);
        // What was read before the failure is dropped; an empty file gives an empty string
        // instead.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace nimbra
