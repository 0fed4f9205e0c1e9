/*
 * Moves a span of bytes by one plain read and one write, and lends each span a buffer that no
 * other span uses meanwhile.
 */
#include "os/FileSystem.h"

#include <algorithm>

namespace nimbra::os {

SpanResult moveThroughBuffer(Reader& from, Writer& to, std::span<char> buffer, std::error_code& error)
{
    const std::int64_t read = from.read(buffer.data(), buffer.size(), error);
    if (read < 0)
        return {SpanResult::Status::ReadFailed, 0};
    if (read == 0)
        return {SpanResult::Status::EndOfFile, 0};
    const std::int64_t written = to.write(buffer.data(), static_cast<std::size_t>(read), error);
    // A short write is a failure too: 1000 of 4096 bytes gives WriteFailed with 1000, and -1 gives
    // 0.
    if (written != read)
        return {SpanResult::Status::WriteFailed, std::max<std::int64_t>(written, 0)};
    return {SpanResult::Status::Moved, read};
}

SpanResult SpanBuffers::move(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error)
{
    std::vector<char> buffer;
    {
        // Held only to take a buffer, not while bytes move, so spans run side by side.
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    buffer.resize(bytes_);
    const SpanResult span = moveThroughBuffer(from, to, std::span(buffer).first(std::min(maxBytes, bytes_)), error);
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
    return span;
}

}  // namespace nimbra::os
