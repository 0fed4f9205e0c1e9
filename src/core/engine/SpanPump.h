#pragma once

#include "os/FileSystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace nimbra {

class UiPort;

namespace os {
class Clock;
}

// The bytes of one file, moved span by span. A large file's spans move on a thread of
// their own: a span the disk holds up (while it writes back other data, say) keeps the
// copy waiting, but not the window, and a stop need not wait for it to end.
class SpanPump {
public:
    // How far the spans have come, and how they ended.
    struct Progress {
        std::int64_t total = 0;  // bytes of the spans that succeeded
        os::SpanResult::Status status = os::SpanResult::Status::Moved;
        std::error_code error;  // of a failed span
    };

    // `spanBytes`: the size the speed measured so far asks for.
    SpanPump(os::FileSystem& fs, os::Clock& clock, std::unique_ptr<os::Reader> reader,
             std::unique_ptr<os::Writer> writer, std::int64_t spanBytes, bool ownThread);
    SpanPump(SpanPump&&) noexcept;
    SpanPump& operator=(SpanPump&&) = delete;
    // Stops the spans and waits for the one under way; a writer still held is discarded.
    ~SpanPump();

    // The progress past `seen` bytes, or the end. When that takes longer than a span
    // should, the front end answers meanwhile, and a `stop` ends the wait with nothing.
    std::optional<Progress> next(std::int64_t seen, UiPort& ui, const std::atomic<bool>& stop);
    // No span after the one under way; true while that one goes on.
    bool giveUp();

    // Waits for the spans to end: the file written, to be named or discarded.
    std::unique_ptr<os::Writer> takeWriter();
    // The span size the measured speed asks for now, once the spans have ended.
    std::int64_t spanBytes() const;
    // What the source file is now, once the spans have ended.
    os::FileStatus sourceStatus();
    // Whether no span is under way any more, and none will be.
    bool idle() const;

private:
    struct State;
    static Progress step(State& state, std::int64_t total);
    static void pump(State& state);

    std::unique_ptr<State> state_;
    std::thread thread_;
};

}  // namespace nimbra
