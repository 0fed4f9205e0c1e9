#include "core/engine/SpanPump.h"

#include "core/common/UiPort.h"
#include "core/engine/CopyEngine.h"
#include "os/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
          std::int64_t spanBytes)
        : fs(fs), clock(clock), reader(std::move(reader)), writer(std::move(writer)), spanBytes(spanBytes)
    {
    }

    os::FileSystem& fs;
    os::Clock& clock;
    std::unique_ptr<os::Reader> reader;
    std::unique_ptr<os::Writer> writer;
    std::int64_t spanBytes;  // the thread's own while it runs

    std::mutex mutex;
    std::condition_variable moved;
    Progress progress;   // under the mutex
    bool ended = false;  // under the mutex: no span under way, and none to come
    std::atomic<bool> stop{false};
};

SpanPump::SpanPump(os::FileSystem& fs, os::Clock& clock, std::unique_ptr<os::Reader> reader,
                   std::unique_ptr<os::Writer> writer, std::int64_t spanBytes, bool ownThread)
    : state_(std::make_unique<State>(fs, clock, std::move(reader), std::move(writer), spanBytes))
{
    if (ownThread)
        thread_ = std::thread(pump, std::ref(*state_));
    else
        state_->ended = true;  // spans move only when asked, on the asking thread
}

SpanPump::SpanPump(SpanPump&&) noexcept = default;

SpanPump::~SpanPump()
{
    if (!state_)
        return;
    state_->stop = true;
    if (thread_.joinable())
        thread_.join();
    if (state_->writer)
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
    return {total + span.bytes, span.status, {}};
}

void SpanPump::pump(State& state)
{
    Progress progress;
    while (progress.status == Status::Moved && !state.stop) {
        progress = step(state, progress.total);
        {
            std::lock_guard lock(state.mutex);
            state.progress = progress;
        }
        state.moved.notify_all();
    }
    // A file given up is let go of at once, not when the run looks at it again.
    if (state.stop)
        state.writer->discard();
    {
        std::lock_guard lock(state.mutex);
        state.ended = true;
    }
    state.moved.notify_all();
}

std::optional<SpanPump::Progress> SpanPump::next(std::int64_t seen, UiPort& ui, const std::atomic<bool>& stop)
{
    State& state = *state_;
    if (!thread_.joinable())
        return step(state, seen);
    auto newsWithin = [&](auto within) {
        std::unique_lock lock(state.mutex);
        return state.moved.wait_for(lock, within, [&] { return state.ended || state.progress.total > seen; });
    };
    if (!newsWithin(kPatience) && !waitUnlessStopped(ui, &stop, newsWithin))
        return std::nullopt;
    std::lock_guard lock(state.mutex);
    return state.progress;
}

bool SpanPump::giveUp()
{
    state_->stop = true;
    return !idle();
}

std::unique_ptr<os::Writer> SpanPump::takeWriter()
{
    if (thread_.joinable())
        thread_.join();
    return std::move(state_->writer);
}

std::int64_t SpanPump::spanBytes() const { return state_->spanBytes; }

os::FileStatus SpanPump::sourceStatus() { return state_->reader->status(); }

bool SpanPump::idle() const
{
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

}  // namespace nimbra
