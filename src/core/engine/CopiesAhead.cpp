#include "core/engine/CopiesAhead.h"

#include "core/common/CopySettings.h"
#include "core/common/StagedFile.h"
#include "core/common/Text.h"

#include <utility>

namespace nimbra {
namespace {

constexpr int kDefaultRemoteWorkers = 8;
constexpr int kMostRemoteWorkers = 64;

}  // namespace

std::optional<int> readRemoteWorkers(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::optional<std::int32_t> number = parseInt32(text);
    if (!number || *number < 1 || *number > kMostRemoteWorkers)
        return std::nullopt;
    return *number;
}

int remoteWorkers(const CopySettings& settings)
{
    return readRemoteWorkers(settings.text(TextField::RemoteWorkers)).value_or(kDefaultRemoteWorkers);
}

bool changedWhileCopied(const os::FileStatus& before, const os::FileStatus& after)
{
    return after.size != before.size || after.modified != before.modified
        || after.modifiedNanos != before.modifiedNanos;
}

CopiesAhead::CopiesAhead(Worker& worker, os::FileSystem& fs) : worker_(worker), fs_(fs) {}

CopiesAhead::~CopiesAhead()
{
    for (InFlightCopy& left : abandon())
        discard(*left.file);
}

void CopiesAhead::hand(InFlightCopy file)
{
    file.task =
        worker_.postAhead([&fs = fs_, moved = file.file](std::stop_token stop) { move(fs, *moved, std::move(stop)); });
    window_.push_back(std::move(file));
}

bool CopiesAhead::headEnded() const { return window_.front().task->ended(); }

bool CopiesAhead::waitForHead(UiPort& ui, std::stop_token stop)
{
    const std::shared_ptr<Worker::Task> head = window_.front().task;
    return worker_.wait(
        ui, [&head] { return head->ended(); }, std::move(stop));
}

InFlightCopy CopiesAhead::takeHead()
{
    InFlightCopy head = std::move(window_.front());
    window_.pop_front();
    return head;
}

std::deque<InFlightCopy> CopiesAhead::abandon()
{
    for (InFlightCopy& file : window_)
        file.task->requestStop();
    worker_.block([this] {
        for (const InFlightCopy& file : window_) {
            if (!file.task->ended())
                return false;
        }
        return true;
    });
    return std::exchange(window_, {});
}

void discardUnnamed(Worker& worker, std::unique_ptr<os::Writer> writer, os::Folder& folder,
                    const std::string& temporary)
{
    if (writer) {
        writer->discard();
        worker.post([held = std::shared_ptr<os::Writer>(std::move(writer))](std::stop_token) mutable { held.reset(); });
    }
    std::error_code ignored;
    if (!temporary.empty())
        folder.remove(temporary, ignored);
}

void CopiesAhead::discard(AheadFile& file)
{
    discardUnnamed(worker_, std::move(file.writer), *file.folder, file.temporary);
}

// One file's task: a file of one span, so a stop is looked at between the calls.
void CopiesAhead::move(os::FileSystem& fs, AheadFile& file, std::stop_token stop)
{
    using Outcome = AheadFile::Outcome;
    using Status = os::SpanResult::Status;
    TemporaryNames names;
    std::error_code& error = file.error;
    file.writer = names.create(*file.folder, file.permissions, file.temporary, error);
    if (!file.writer) {
        file.outcome = Outcome::WriteFailed;
        return;
    }
    std::error_code unknown;  // a file it cannot tell is one no other name can be found to lead to
    file.id = file.writer->id(unknown);
    const os::FileStatus before = file.reader->statusWhenOpened();
    for (;;) {
        if (stop.stop_requested())
            return;  // Stopped
        const os::SpanResult span =
            fs.copySpan(*file.reader, *file.writer, static_cast<std::size_t>(CopyEngine::kMaxSpanBytes), error);
        file.bytes += span.bytes;
        if (span.status == Status::ReadFailed || span.status == Status::WriteFailed) {
            file.outcome = span.status == Status::ReadFailed ? Outcome::ReadFailed : Outcome::WriteFailed;
            return;
        }
        if (span.status == Status::EndOfFile)
            break;
    }
    file.sourceChanged = changedWhileCopied(before, file.reader->status());
    file.reader.reset();
    if (stop.stop_requested())
        return;
    file.dated = file.syncs && !file.sourceChanged;
    const bool datedNow = file.dated ? file.writer->setModified(file.seconds, file.nanos, error)
                                     : file.writer->setModified(file.provisionalTime, 0, error);
    if (!datedNow || (file.syncs && !file.writer->sync(error)) || !file.writer->close(error)) {
        file.outcome = Outcome::WriteFailed;
        return;
    }
    // The closed writer stays until the file is named: an interrupt that ends the program
    // meanwhile removes the temporary file.
    file.outcome = Outcome::Ready;
}

}  // namespace nimbra
