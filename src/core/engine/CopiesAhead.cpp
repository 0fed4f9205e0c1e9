#include "core/engine/CopiesAhead.h"

#include "core/common/CopySettings.h"
#include "core/common/StagedFile.h"
#include "core/common/Text.h"
#include "core/engine/StagingFolders.h"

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
    os::Folder& written = file.written ? *file.written : *file.folder;
    discardUnnamed(worker_, std::move(file.writer), written, file.temporary);
    file.temporary.clear();
}

bool CopiesAhead::restageInOwnFolder(AheadFile& file, std::error_code& error)
{
    auto staged = file.written->openRead(file.temporary, error);
    if (!staged)
        return false;
    const std::shared_ptr<os::Folder> stagedIn = std::exchange(file.written, file.folder);
    const std::string stagedName = std::exchange(file.temporary, {});
    file.writer.reset();
    file.outcome = writeTemporary(fs_, *staged, nullptr, file, {});
    staged.reset();
    std::error_code ignored;  // a staged copy left behind is removed with its staging folder's leftovers
    stagedIn->remove(stagedName, ignored);
    if (file.outcome == AheadFile::Outcome::Ready)
        return true;
    error = file.error;
    return false;
}

// One file's task: a file of one span, so a stop is looked at between the calls.
void CopiesAhead::move(os::FileSystem& fs, AheadFile& file, std::stop_token stop)
{
    file.written = file.staging ? file.staging->folderFor(file.slot) : nullptr;
    if (!file.written)
        file.written = file.folder;
    const os::FileStatus before = file.reader->statusWhenOpened();
    file.outcome = writeTemporary(fs, *file.reader, &before, file, stop);
    file.reader.reset();
}

// Writes what `reader` holds into a new temporary file of `file.written`, dated (its own
// date where its data goes to the medium before it is named and its source, opened as
// `before`, did not change meanwhile), flushed where it must be, and closed: Ready. The
// closed writer stays until the file is named: an interrupt that ends the program
// meanwhile removes the temporary file.
AheadFile::Outcome CopiesAhead::writeTemporary(os::FileSystem& fs, os::Reader& reader, const os::FileStatus* before,
                                               AheadFile& file, const std::stop_token& stop)
{
    using Outcome = AheadFile::Outcome;
    using Status = os::SpanResult::Status;
    TemporaryNames names;
    std::error_code& error = file.error;
    file.writer = names.create(*file.written, file.permissions, file.temporary, error);
    if (!file.writer)
        return Outcome::WriteFailed;
    std::error_code unknown;  // a file it cannot tell is one no other name can be found to lead to
    file.id = file.writer->id(unknown);
    file.bytes = 0;
    for (;;) {
        if (stop.stop_requested())
            return Outcome::Stopped;
        const os::SpanResult span =
            fs.copySpan(reader, *file.writer, static_cast<std::size_t>(CopyEngine::kMaxSpanBytes), error);
        file.bytes += span.bytes;
        if (span.status == Status::ReadFailed || span.status == Status::WriteFailed)
            return span.status == Status::ReadFailed ? Outcome::ReadFailed : Outcome::WriteFailed;
        if (span.status == Status::EndOfFile)
            break;
    }
    if (before != nullptr)
        file.sourceChanged = changedWhileCopied(*before, reader.status());
    if (stop.stop_requested())
        return Outcome::Stopped;
    file.dated = file.syncs && !file.sourceChanged;
    const bool datedNow = file.dated ? file.writer->setModified(file.seconds, file.nanos, error)
                                     : file.writer->setModified(file.provisionalTime, 0, error);
    if (!datedNow || (file.syncs && !file.writer->sync(error)) || !file.writer->close(error))
        return Outcome::WriteFailed;
    return Outcome::Ready;
}

}  // namespace nimbra
