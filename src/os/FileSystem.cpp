/*
 * Does one read and at most one write per call, and turns their results into a status that tells
 * which side failed or that the source ended.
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
    // A short write fails too, reporting what was written; -1 becomes 0.
    if (written != read)
        return {SpanResult::Status::WriteFailed, std::max<std::int64_t>(written, 0)};
    return {SpanResult::Status::Moved, read};
}

}  // namespace nimbra::os
