#include "core/engine/ReadBack.h"

#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/common/Worker.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace nimbra {
namespace {

constexpr std::size_t kReadBytes = 1 << 20;

// Which copy is being read and how much of it, as the worker tells it.
struct Position {
    std::size_t copy = 0;
    std::int64_t bytes = 0;
    bool operator==(const Position&) const = default;
};

struct State {
    explicit State(std::vector<WrittenCopy> copies) : copies(std::move(copies)) {}

    Position now()
    {
        std::lock_guard lock(mutex);
        return position;
    }
    void moveTo(Position next, Worker& worker)
    {
        {
            std::lock_guard lock(mutex);
            position = next;
        }
        worker.tell();
    }

    const std::vector<WrittenCopy> copies;  // not changed once the task is given
    std::mutex mutex;
    Position position;  // under the mutex
    // The task's while it runs, read once it has ended.
    std::vector<ReadBackFailure> failures;
};

enum class Reading { Same, Differs, Failed, NotOurs, Stopped };

// A copy's identity is checked on the open file: a file another program put at its name
// since is none of this run's to judge.
Reading readOne(const WrittenCopy& copy, std::size_t index, State& state, Worker& worker, std::vector<char>& buffer,
                std::stop_token stop, std::error_code& error)
{
    auto reader = copy.folder->openReadFromMedium(copy.name, error);
    if (!reader)
        return Reading::Failed;
    const os::FileStatus opened = reader->status();
    if (opened.kind != os::EntryKind::File || (!(copy.id == os::FileId{}) && !(opened.id == copy.id)))
        return Reading::NotOurs;
    ContentHash hash;
    std::int64_t total = 0;
    for (;;) {
        if (stop.stop_requested())
            return Reading::Stopped;
        const std::int64_t n = reader->read(buffer.data(), buffer.size(), error);
        if (n < 0)
            return Reading::Failed;
        if (n == 0)
            break;
        hash.add({buffer.data(), static_cast<std::size_t>(n)});
        total += n;
        state.moveTo({index, total}, worker);
    }
    return hash.digest() == copy.digest ? Reading::Same : Reading::Differs;
}

// Ends with the provisional dates of the copies that failed on their medium.
void readAll(State& state, Worker& worker, std::stop_token stop)
{
    std::vector<char> buffer(kReadBytes);
    std::vector<const WrittenCopy*> failed;
    for (std::size_t i = 0; i < state.copies.size() && !stop.stop_requested(); ++i) {
        const WrittenCopy& copy = state.copies[i];
        state.moveTo({i, 0}, worker);
        std::error_code error;
        const Reading reading = readOne(copy, i, state, worker, buffer, stop, error);
        if (reading != Reading::Differs && reading != Reading::Failed)
            continue;
        state.failures.push_back({copy.path, reading == Reading::Failed ? error : std::error_code{}});
        failed.push_back(&copy);
    }
    // A date that cannot be set is no worse than the failure already told.
    std::error_code ignored;
    for (const WrittenCopy* copy : failed)
        copy->folder->setModifiedIfSame(copy->name, copy->id, copy->provisionalSeconds, 0, ignored);
    for (const WrittenCopy* copy : failed)
        copy->folder->flush(ignored);
}

int percentOf(std::int64_t done, std::int64_t size)
{
    return size > 0 ? static_cast<int>(std::min<std::int64_t>(done * 100 / size, 100)) : 100;
}

}  // namespace

std::optional<std::vector<ReadBackFailure>> readBack(Worker& worker, UiPort& ui, std::vector<WrittenCopy> copies,
                                                     std::stop_token stop)
{
    if (copies.empty())
        return std::vector<ReadBackFailure>{};
    auto state = std::make_shared<State>(std::move(copies));
    // The run's stop ends the reading as soon as the worker sees it, the window's wait at once.
    std::stop_source ended;
    const auto task = worker.post([state, &worker, stop, ended](std::stop_token taskStop) mutable {
        const std::stop_callback byRun(stop, [&] { ended.request_stop(); });
        const std::stop_callback byTask(taskStop, [&] { ended.request_stop(); });
        readAll(*state, worker, ended.get_token());
    });
    Position shown{std::numeric_limits<std::size_t>::max(), -1};
    for (;;) {
        const Position now = state->now();
        if (now.copy != shown.copy) {
            const WrittenCopy& copy = state->copies[now.copy];
            ui.readBackStarted(displayText(copy.path), copy.size);
        }
        if (now != shown) {
            ui.fileProgress(now.bytes);
            ui.gaugeChanged(percentOf(now.bytes, state->copies[now.copy].size), now.copy != shown.copy);
            shown = now;
        }
        if (task->ended())
            return std::move(state->failures);
        if (!worker.wait(
                ui, [&] { return task->ended() || state->now() != shown; }, stop)) {
            task->requestStop();
            return std::nullopt;
        }
    }
}

}  // namespace nimbra
