#include "core/engine/CopyEngine.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/engine/ConfirmCopy.h"
#include "core/engine/ExtensionFilter.h"
#include "os/Clock.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace nimbra {
namespace {

const char* const kUnreadableSource = "コピーもとファイルが読み込めません。使用中でないか確認してください。";

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

// A day as "Y/M/D": three numbers, blanks around each allowed; a year below 100 is of this century.
std::optional<FileDate> readDay(const std::string& text, bool& valid)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    valid = false;
    while (count < 3) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t start = i;
        long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9)
            value = value * 10 + (text[i++] - '0');
        if (i == start)
            return std::nullopt;
        while (i < text.size() && text[i] == ' ')
            ++i;
        parts[count++] = static_cast<int>(value);
        if (count < 3) {
            if (i >= text.size() || text[i] != '/')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    int year = parts[0] < 100 ? parts[0] + 2000 : parts[0];
    int month = parts[1];
    int day = parts[2];
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int inMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > inMonth)
        return std::nullopt;
    valid = true;
    return FileDate::fromDay(year, month, day);
}

}  // namespace

FileDate parseFilterDay(const std::string& text)
{
    bool valid = false;
    auto day = readDay(text, valid);
    if (!valid)
        throw PlatformError("'" + text + "' は日付ではありません");
    return *day;
}

CopyEngine::CopyEngine(CopySettings& settings, RunState& state, os::FileSystem& fs, os::Clock& clock, UiPort& ui,
                       EngineHooks hooks)
    : settings_(settings), state_(state), fs_(fs), clock_(clock), ui_(ui), hooks_(std::move(hooks)),
      sep_(fs.separator())
{
    if (!hooks_.checkExtension)
        hooks_.checkExtension = [this](const std::string& path) { return CheckExtension(settings_, path, sep_); };
    if (!hooks_.confirmCopy)
        hooks_.confirmCopy = [this](const ConfirmQuestion& q) { return ConfirmCopy(settings_, state_, ui_, q); };
    if (!hooks_.appendLogLine)
        hooks_.appendLogLine = [this](const std::string& line) { ui_.appendLogWindow(line); };
    temporaryCounter_ = std::random_device{}();
}

std::int32_t CopyEngine::SearchFolder(const std::string& source, const std::string& destination)
{
    walkPath_.clear();
    ensuredFolder_.clear();
    os::FileStatus root = fs_.status(source);
    if (root.kind == os::EntryKind::Folder)
        walkPath_.push_back(root.id);
    os::FileStatus destinationRoot = fs_.status(destination);
    destinationRootKnown_ = destinationRoot.kind == os::EntryKind::Folder;
    destinationRoot_ = destinationRoot.id;
    return walk(source, destination);
}

void CopyEngine::showSearchCount() { ui_.setStatusText(0, "ｻｰﾁ：" + std::to_string(state_.searchCount)); }

std::int32_t CopyEngine::walk(std::string source, std::string destination)
{
    if (state_.abortRequested)
        return entry::Aborted;
    source = withTrailing(std::move(source), sep_);
    destination = withTrailing(std::move(destination), sep_);

    if (auto listing = fs_.list(source)) {
        os::ListedEntry item;
        int counter = 0;
        bool first = true;
        while (listing->next(item)) {
            if (!first)
                ++counter;
            EntryResult result = CheckEntry(source, destination, item);
            if (result == entry::WalkNewFolder || result == entry::WalkFolder) {
                walkPath_.push_back(item.status.id);
                std::int32_t nested = walk(source + item.name, destination + item.name);
                walkPath_.pop_back();
                if (nested < 0)
                    return nested;
            } else if (result != entry::Done && result != entry::NotHandedOn) {
                return entry::Failed;
            }
            if (first) {
                ++state_.searchCount;
                showSearchCount();
                first = false;
            } else {
                if (counter % 10 == 0) {
                    showSearchCount();
                    ui_.processEvents();
                }
                ++state_.searchCount;
            }
        }
    }
    showSearchCount();
    return 0;
}

EntryResult CopyEngine::CheckEntry(const std::string& sourceFolder, const std::string& destinationFolder,
                                   const os::ListedEntry& item)
{
    if (isDotEntry(item.name))
        return entry::Done;
    std::string destinationPath = destinationFolder + item.name;
    if (item.status.kind == os::EntryKind::Folder)
        return checkFolderEntry(item.name, item.status, destinationPath);
    if (item.status.kind != os::EntryKind::File)
        return entry::Done;  // dangling links and special files are passed over

    CopyRequest request;
    request.sourceSize = item.status.size;
    os::LocalTime local = clock_.toLocal(item.status.modified);
    auto date = FileDate::fromParts(local.year, local.month, local.day, local.hour, local.minute, local.second);
    request.sourceDate = date ? *date
        : local.year < 1980   ? FileDate::fromDay(1980, 1, 1)
                              : *FileDate::fromParts(2107, 12, 31, 23, 59, 58);
    // The moment of the date: the source's own time less its odd second, or the bound a
    // date outside the window was moved to (so the copy compares equal next time).
    request.copyModified = date ? item.status.modified - local.second % 2 : request.sourceDate.toTime(clock_);

    os::FileStatus destination = fs_.status(destinationPath);
    std::optional<FileDate> destinationDate;
    request.destinationPresent = destination.exists() && destination.kind != os::EntryKind::Folder;
    if (request.destinationPresent)
        destinationDate = FileDate::fromTime(destination.modified, clock_);

    if (destinationDate) {
        if (!(request.sourceDate > *destinationDate))
            return entry::NotHandedOn;
        request.destinationSize = destination.size;
        request.destinationDate = *destinationDate;
        request.destinationBlocked = !destination.writable;
    } else if (!settings_.on(Switch::NewFileCopy)) {
        return entry::NotHandedOn;
    } else {
        request.destinationBlocked =
            destination.kind == os::EntryKind::Folder || (destination.exists() && !destination.writable);
    }
    // Paths are built only for files handed on: most entries of a backup are up to date.
    request.sourcePath = sourceFolder + item.name;
    request.destinationPath = std::move(destinationPath);
    EntryResult result = CopyOneFile(request);
    hooks_.appendLogLine(logLine(request, destinationDate.has_value()));
    if (result == entry::Aborted)
        hooks_.appendLogLine("Aborted!");
    return result;
}

EntryResult CopyEngine::checkFolderEntry(const std::string& name, const os::FileStatus& source,
                                         const std::string& destinationPath)
{
    if (!settings_.on(Switch::SubDirCopy))
        return entry::Done;
    bool onPath = std::find(walkPath_.begin(), walkPath_.end(), source.id) != walkPath_.end();
    if (onPath || (destinationRootKnown_ && source.id == destinationRoot_))
        return entry::Done;
    os::FileStatus destination = fs_.status(destinationPath);
    if (destination.kind == os::EntryKind::Folder)
        return entry::WalkFolder;
    if (!settings_.createSubDirInEffect())
        return entry::Done;
    if (destination.exists() && FileDate::fromTime(destination.modified, clock_)) {
        ui_.showMessage(BoxKind::Warning,
                        "コピー元にある[" + name + "]ﾌｫﾙﾀﾞはコピー先にファイルとして存在するのでコピーできません。",
                        Buttons::Ok);
        return entry::Failed;
    }
    return entry::WalkNewFolder;
}

std::string CopyEngine::logLine(const CopyRequest& request, bool destinationExisted) const
{
    std::string line = std::to_string(state_.copyCount) + ":" + request.sourcePath + ",サイズ:"
        + std::to_string(request.sourceSize) + ",Date:" + dateText(request.sourceDate) + "→"
        + request.destinationPath;
    if (destinationExisted)
        line += ",Date:" + dateText(request.destinationDate);
    return line;
}

bool CopyEngine::passesDateFilter(FileDate sourceDate)
{
    const std::string text = settings_.text(TextField::SetDateY) + "/" + settings_.text(TextField::SetDateM) + "/"
        + settings_.text(TextField::SetDateD);
    return !(parseFilterDay(text) > sourceDate);
}

EntryResult CopyEngine::CopyOneFile(const CopyRequest& request)
{
    if (settings_.on(Switch::SetDateCheck) && !passesDateFilter(request.sourceDate))
        return entry::Done;
    if (settings_.on(Switch::ExtCheck) && !hooks_.checkExtension(request.sourcePath))
        return entry::Done;
    bool copy = true;
    if (settings_.on(Switch::CopyCheck)) {
        ConfirmQuestion question;
        question.overwrite = request.destinationDate.packed != 0;
        question.fileName = namePart(request.sourcePath, sep_);
        question.sourcePath = request.sourcePath;
        question.destinationPath = request.destinationPath;
        question.sourceSize = request.sourceSize;
        question.sourceDate = request.sourceDate;
        question.destinationSize = request.destinationSize;
        question.destinationDate = request.destinationDate;
        copy = hooks_.confirmCopy(question);
    }
    if (state_.abortRequested)
        return entry::Aborted;
    if (!copy)
        return entry::Done;
    if (dryRun_) {
        ++state_.copyCount;
        ui_.setStatusText(3, "コピー：" + std::to_string(state_.copyCount));
        return entry::Done;
    }
    return transfer(request);
}

std::string CopyEngine::temporaryNameFor(const std::string& destinationPath)
{
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".nimbra-%016llx.part",
                  static_cast<unsigned long long>(temporaryCounter_++));
    return folderPart(destinationPath, sep_) + suffix;
}

void CopyEngine::ensureDestinationFolder(const std::string& folder)
{
    // The files of one folder arrive together; its folder needs making only once.
    if (folder == ensuredFolder_)
        return;
    EnsureFolder(fs_, folder);  // the outcome shows when the file is created
    ensuredFolder_ = folder;
}

// A new file is written without a name and named when complete, so nothing partial is
// ever seen under any name; a replacement goes under a temporary name and is renamed over
// the old file. Where the file system has no unnamed files, both use the temporary name.
CopyEngine::Staging CopyEngine::stage(const std::string& target, bool replacing)
{
    Staging staging;
    if (!replacing)
        staging.writer = fs_.createUnnamed(folderPart(target, sep_));
    for (int attempt = 0; attempt < 3 && !staging.writer; ++attempt) {
        staging.temporary = temporaryNameFor(target);
        staging.writer = fs_.createNew(staging.temporary);
    }
    if (!staging.writer)
        staging.temporary.clear();
    return staging;
}

bool CopyEngine::publish(Staging& staging, const std::string& target, bool replacing, std::int64_t modified)
{
    staging.writer->setModified(modified);
    if (staging.temporary.empty()) {
        if (!fs_.linkUnnamed(*staging.writer, target))
            return false;
        if (staging.writer->close())
            return true;
        fs_.remove(target);
        return false;
    }
    // The old file is given up only for data that is on the medium.
    return (!replacing || staging.writer->sync()) && staging.writer->close() && fs_.rename(staging.temporary, target);
}

void CopyEngine::discard(Staging& staging)
{
    staging.writer.reset();
    if (!staging.temporary.empty())
        fs_.remove(staging.temporary);
}

EntryResult CopyEngine::unreadableSource()
{
    ui_.playSound(Sound::Default);
    ui_.showMessage(BoxKind::Warning, kUnreadableSource, Buttons::Ok);
    return entry::Failed;
}

EntryResult CopyEngine::destinationFull()
{
    ui_.playSound(Sound::Warning);
    ui_.showMessage(BoxKind::Error, kDiskFullText, Buttons::Ok);
    return entry::WriteFailed;
}

EntryResult CopyEngine::transfer(const CopyRequest& request)
{
    // A destination that is a link is written where the link leads, like any other write.
    const bool replacing = request.destinationPresent;
    const std::string target = replacing ? fs_.resolveLink(request.destinationPath) : request.destinationPath;
    ensureDestinationFolder(folderPart(target, sep_));
    ui_.setGauge(0, true);

    auto reader = fs_.openRead(request.sourcePath);
    if (!reader)
        return unreadableSource();

    ui_.setStatusText(1, namePart(request.destinationPath, sep_));
    ui_.setStatusText(2, sizeText(request.sourceSize) + "bytes");

    Staging staging;
    if (!request.destinationBlocked)
        staging = stage(target, replacing);
    if (!staging.writer)
        return destinationFull();
    wroteAnything_ = true;

    const Moved moved = moveBytes(*reader, *staging.writer, request.sourceSize);
    reader.reset();
    if (moved != Moved::Complete) {
        discard(staging);
        if (moved == Moved::ReadFailed)
            return unreadableSource();
        if (moved == Moved::WriteFailed)
            return destinationFull();
        ui_.playSound(Sound::Warning);
        return entry::Aborted;
    }
    if (!publish(staging, target, replacing, request.copyModified)) {
        discard(staging);
        return destinationFull();
    }
    ui_.setGauge(100, false);
    ++state_.copyCount;
    ui_.setStatusText(3, "コピー：" + std::to_string(state_.copyCount));
    return entry::Done;
}

// Moves the bytes in large spans and replays, span by span, the 8192-byte blocks they
// stand for: the gauge and the window's events every tenth block, an abort after each.
CopyEngine::Moved CopyEngine::moveBytes(os::Reader& reader, os::Writer& writer, std::int64_t sourceSize)
{
    std::int64_t blocks = 0;
    std::int64_t accounted = 0;
    std::int64_t total = 0;
    int percentShown = 0;
    auto completeBlock = [&] {
        ++blocks;
        if (blocks % 10 == 0) {
            int percent = 0;
            if (sourceSize > 0)
                percent = static_cast<int>(
                    std::min<std::int64_t>((blocks * kBlockSize * 200 + sourceSize) / (2 * sourceSize), 1 << 30));
            if (percent != percentShown) {
                ui_.setGauge(percent, true);
                percentShown = percent;
            }
            ui_.processEvents();
        }
        return !state_.abortRequested;
    };

    for (;;) {
        os::SpanResult span = fs_.copySpan(reader, writer, static_cast<std::size_t>(kSpanBlocks * kBlockSize));
        if (span.status == os::SpanResult::Status::ReadFailed)
            return Moved::ReadFailed;
        if (span.status == os::SpanResult::Status::WriteFailed)
            return Moved::WriteFailed;
        total += span.bytes;
        while (total - accounted >= kBlockSize) {
            accounted += kBlockSize;
            if (!completeBlock())
                return Moved::Aborted;
        }
        if (span.status == os::SpanResult::Status::EndOfFile) {
            if (total > accounted && !completeBlock())
                return Moved::Aborted;
            // The final read of 0 bytes counts as a block too.
            return completeBlock() ? Moved::Complete : Moved::Aborted;
        }
    }
}

}  // namespace nimbra
