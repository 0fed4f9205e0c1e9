#pragma once

#include "core/common/Worker.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>

namespace nimbra {

class UiPort;

namespace os {
class Clock;
}

// The bytes of one file, moved span by span. A large file's spans are a task on the
// session's worker: a span the disk holds up (while it writes back other data, say) keeps
// the copy waiting, but not the window, and a stop need not wait for it to end.
//
// Threads: made, asked and given up on the interface thread; a large file's spans move on
// the worker, and a file given up during a span is discarded there once the span has ended.
class SpanPump {
public:
    // How far the spans have come, and how they ended.
    struct Progress {
        std::int64_t total = 0;  // bytes of the spans that succeeded
        os::SpanResult::Status status = os::SpanResult::Status::Moved;
        std::error_code error;  // of a failed span
    };

    // `spanBytes`: the size the speed measured so far asks for. `worker`: moves the spans;
    // without one they move when asked, on the asking thread. `releasesWritten`: the
    // writer's cached pages are released after each span (a network disk).
    SpanPump(Worker* worker, os::FileSystem& fs, os::Clock& clock, std::unique_ptr<os::Reader> reader,
             std::unique_ptr<os::Writer> writer, std::int64_t spanBytes, bool releasesWritten = false);
    SpanPump(const SpanPump&) = delete;
    SpanPump& operator=(const SpanPump&) = delete;
    // A file neither taken nor given up is given up.
    ~SpanPump();

    // The progress past `seen` bytes, or the end. When that takes longer than a span
    // should, the front end answers meanwhile, and a `stop` ends the wait with nothing.
    std::optional<Progress> next(std::int64_t seen, UiPort& ui, std::stop_token stop);
    // No span after the one under way. True while that one goes on: the worker then
    // discards the file once it has ended, and nothing here may be asked any more.
    bool giveUp();

    // Waits for the spans to end: the file written, to be named or discarded.
    std::unique_ptr<os::Writer> takeWriter();
    // The span size the measured speed asks for now, once the spans have ended.
    std::int64_t spanBytes() const;
    // What the source file is now, once the spans have ended.
    os::FileStatus sourceStatus();

private:
    struct State;
    static Progress step(State& state, std::int64_t total);

    // Shared with the worker's tasks, which may outlive this pump when the file is given up.
    std::shared_ptr<State> state_;
    Worker* worker_;
    std::shared_ptr<Worker::Task> spans_;
    bool givenUp_ = false;
};

}  // namespace nimbra
