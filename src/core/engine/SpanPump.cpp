#include "core/engine/SpanPump.h"

#include "core/common/UiPort.h"
#include "core/engine/CopyEngine.h"
#include "os/Clock.h"

#include <algorithm>
#include <chrono>

namespace nimbra {
namespace {

using Status = os::SpanResult::Status;

// A wait for the next span longer than this is a span the disk holds up: the front end
// then answers while it goes on.
constexpr std::chrono::microseconds kPatience{CopyEngine::kSpanMicroseconds};

// Spans are sized from the measured speed so that one takes about kSpanMicroseconds: the
// stop button answers promptly on a slow stick, and fast disks still move large spans.
std::int64_t adaptedSpan(std::int64_t current, std::int64_t bytes, std::int64_t micros)
{
    std::int64_t next = micros > 0 ? bytes * CopyEngine::kSpanMicroseconds / micros : current * 2;
    next = std::clamp<std::int64_t>(next / CopyEngine::kBlockSize * CopyEngine::kBlockSize, CopyEngine::kMinSpanBytes,
                                    CopyEngine::kMaxSpanBytes);
    // A short last span of a file tells nothing about the speed.
    return bytes >= current || next < current ? next : current;
}

}  // namespace

struct SpanPump::State {
    State(os::FileSystem& fs, os::Clock& clock, std::unique_ptr<os::Reader> reader, std::unique_ptr<os::Writer> writer,
          std::int64_t spanBytes, bool releasesWritten)
        : fs(fs), clock(clock), reader(std::move(reader)), writer(std::move(writer)), spanBytes(spanBytes),
          releasesWritten(releasesWritten)
    {
    }

    Progress progressNow()
    {
        std::lock_guard lock(mutex);
        return progress;
    }

    // The session's: the session ends its worker before them.
    os::FileSystem& fs;
    os::Clock& clock;
    // The spans task's while it runs, like spanBytes.
    std::unique_ptr<os::Reader> reader;
    std::unique_ptr<os::Writer> writer;
    std::int64_t spanBytes;
    const bool releasesWritten;

    std::mutex mutex;
    Progress progress;  // under the mutex
};

SpanPump::SpanPump(Worker* worker, os::FileSystem& fs, os::Clock& clock, std::unique_ptr<os::Reader> reader,
                   std::unique_ptr<os::Writer> writer, std::int64_t spanBytes, bool releasesWritten)
    : state_(std::make_shared<State>(fs, clock, std::move(reader), std::move(writer), spanBytes, releasesWritten)),
      worker_(worker)
{
    if (worker_ == nullptr)
        return;  // spans move only when asked, on the asking thread
    spans_ = worker_->post([state = state_, worker = worker_](std::stop_token stop) {
        Progress progress;
        while (progress.status == Status::Moved && !stop.stop_requested()) {
            progress = step(*state, progress.total);
            {
                std::lock_guard lock(state->mutex);
                state->progress = progress;
            }
            worker->tell();
        }
    });
}

SpanPump::~SpanPump()
{
    if (givenUp_ || !state_->writer)
        return;
    if (!giveUp())
        state_->writer->discard();
}

SpanPump::Progress SpanPump::step(State& state, std::int64_t total)
{
    const std::int64_t started = state.clock.steadyMicroseconds();
    std::error_code error;
    const os::SpanResult span =
        state.fs.copySpan(*state.reader, *state.writer, static_cast<std::size_t>(state.spanBytes), error);
    if (span.status == Status::ReadFailed || span.status == Status::WriteFailed)
        return {total, span.status, error};
    if (span.bytes > 0)
        state.spanBytes = adaptedSpan(state.spanBytes, span.bytes, state.clock.steadyMicroseconds() - started);
    if (span.bytes > 0 && state.releasesWritten)
        state.writer->releaseWritten();
    return {total + span.bytes, span.status, {}};
}

std::optional<SpanPump::Progress> SpanPump::next(std::int64_t seen, UiPort& ui, std::stop_token stop)
{
    State& state = *state_;
    if (!spans_)
        return step(state, seen);
    auto news = [&] { return spans_->ended() || state.progressNow().total > seen; };
    if (!worker_->block(news, kPatience) && !worker_->wait(ui, news, stop))
        return std::nullopt;
    return state.progressNow();
}

bool SpanPump::giveUp()
{
    givenUp_ = true;
    if (!spans_ || spans_->ended())
        return false;
    spans_->requestStop();
    // Queued behind the spans, so it comes once the span under way has ended. Closing a
    // large file given up frees its cached pages, which may wait for the disk: neither
    // the stop nor the window waits for that.
    worker_->post([state = state_](std::stop_token) {
        if (state->writer)
            state->writer->discard();
        state->writer.reset();
    });
    return true;
}

std::unique_ptr<os::Writer> SpanPump::takeWriter()
{
    if (spans_)
        worker_->block([this] { return spans_->ended(); });
    return std::move(state_->writer);
}

std::int64_t SpanPump::spanBytes() const { return state_->spanBytes; }

os::FileStatus SpanPump::sourceStatus() { return state_->reader->status(); }

}  // namespace nimbra
