/*
 * Stands in front of another file system and passes calls on to it, counting many of them and
 * making chosen ones fail or quietly do nothing. Opening a folder gives a wrapped folder, which in
 * turn wraps the listings, writers and folders opened through it, so a fault set on the file
 * system reaches the steps below it. Rules are asked about a path before the inner call is made,
 * so a refused step leaves the disk as it was. Wrappers are taken off again where the inner side
 * must get its own objects back. The folder, writer and listing wrappers refer to the file system
 * or its counters, so it must outlive them.
 */
#include "support/FaultyFileSystem.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace nimbra::os {
namespace {

// A checkpoint on the worker looks at files while the next walk goes on: the counts are
// kept with atomic steps, and read by a test once the worker is idle.
void countOne(std::int64_t& count) { std::atomic_ref<std::int64_t>(count).fetch_add(1, std::memory_order_relaxed); }

// Counts the entries a walk really receives, one by one, so a listing that is abandoned halfway
// adds only what was read from it.
class CountingListing final : public Listing {
public:
    CountingListing(std::unique_ptr<Listing> inner, std::int64_t& counter) : inner_(std::move(inner)), counter_(counter)
    {
    }
    bool next(ListedEntry& entry) override
    {
        bool more = inner_->next(entry);
        // The two dot entries are still handed to the caller; they are only left out of the count,
        // so an empty folder counts as zero whether or not the inner listing reports them.
        if (more && entry.name != "." && entry.name != "..")
            countOne(counter_);
        return more;
    }
    std::size_t size() const override { return inner_->size(); }

private:
    std::unique_ptr<Listing> inner_;
    std::int64_t& counter_;
};

// Reads normally until a set number of bytes has been handed out, then fails each further read. A
// negative limit means no fault: the wrapper is then there only to carry the path.
class FaultyReader final : public Reader {
public:
    FaultyReader(std::unique_ptr<Reader> inner, std::string path, std::int64_t failAfter, std::error_code fault)
        : inner(std::move(inner)), path(std::move(path)), failAfter_(failAfter), fault_(fault)
    {
    }
    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override
    {
        if (failAfter_ >= 0) {
            std::int64_t room = failAfter_ - done_;
            // With a limit of 10 and reads of 8, the caller gets 8 bytes, then 2, then the fault.
            // A file of exactly 10 bytes also ends in the fault, since the read that would have
            // found its end comes after the limit is used up.
            if (room <= 0) {
                error = fault_;
                return -1;
            }
            // The last read before the fault is cut short without an error, as a reader may return
            // less than was asked. The room is above zero here, so the cast keeps its value.
            count = std::min<std::size_t>(count, static_cast<std::size_t>(room));
        }
        std::int64_t n = inner->read(buffer, count, error);
        if (n > 0)
            done_ += n;
        return n;
    }
    FileStatus status() override { return inner->status(); }
    FileStatus statusWhenOpened() override { return inner->statusWhenOpened(); }
    std::unique_ptr<Reader> inner;
    // Lets copySpan tell a test which file a span is read from.
    const std::string path;

private:
    std::int64_t failAfter_;
    std::error_code fault_;
    std::int64_t done_ = 0;
};

// Hands out what the file holds with its first byte changed.
class AlteredReader final : public Reader {
public:
    explicit AlteredReader(std::unique_ptr<Reader> inner) : inner_(std::move(inner)) {}
    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override
    {
        const std::int64_t n = inner_->read(buffer, count, error);
        // Only the first read that yields bytes is touched, so the length stays the same and just
        // one byte differs. An empty file passes unaltered.
        if (n > 0 && !altered_) {
            *static_cast<unsigned char*>(buffer) ^= 0x5a;
            altered_ = true;
        }
        return n;
    }
    FileStatus status() override { return inner_->status(); }

private:
    std::unique_ptr<Reader> inner_;
    bool altered_ = false;
};

// Fails writes after a set number of bytes, drops dates the settings say are not kept, and counts
// syncs. The byte limit and its error are fixed when the file is opened, while the setting for
// dates is read at each call.
class FaultyWriter final : public Writer {
public:
    FaultyWriter(FaultyFileSystem& fs, std::unique_ptr<Writer> inner, std::int64_t failAfter, std::error_code fault)
        : inner(std::move(inner)), fs_(fs), failAfter_(failAfter), fault_(fault)
    {
    }
    std::int64_t write(const void* buffer, std::size_t count, std::error_code& error) override
    {
        if (failAfter_ >= 0) {
            std::int64_t room = failAfter_ - done_;
            if (room <= 0) {
                error = fault_;
                return -1;
            }
            // With a limit of 10 and 8 bytes written, a write of 5 puts 2 on disk, sets the error
            // and returns 2; the next one finds no room and returns -1 without writing. A write of
            // exactly 2 would still succeed, and the one after it would fail.
            if (static_cast<std::int64_t>(count) > room) {
                std::int64_t n = inner->write(buffer, static_cast<std::size_t>(room), error);
                done_ += std::max<std::int64_t>(n, 0);
                error = fault_;  // a short write is a failed one
                return n;
            }
        }
        std::int64_t n = inner->write(buffer, count, error);
        if (n > 0)
            done_ += n;
        return n;
    }
    bool setModified(std::int64_t seconds, std::int32_t nanos, std::error_code& error) override
    {
        const auto kept = fs_.faults.datesKept;
        if (kept == FaultyFileSystem::DatesKept::None
            || (kept == FaultyFileSystem::DatesKept::NotWhileWritten && !reopened)) {
            // A dropped date is reported as a success, so the caller can learn of it only by
            // looking at the file afterwards.
            error.clear();
            return true;
        }
        return inner->setModified(seconds, nanos, error);
    }
    bool sync(std::error_code& error) override
    {
        // Counted before the fault is looked at, so a sync that fails is counted too. Syncs
        // through a handle from openWritten go to a counter of their own, apart from those of the
        // handle that wrote the file.
        countOne(reopened ? fs_.counts.fileFlushes : fs_.counts.syncs);
        if (syncFault) {
            error = syncFault;
            return false;
        }
        return inner->sync(error);
    }
    void startWriteBack() override { inner->startWriteBack(); }
    void releaseWritten() override
    {
        countOne(fs_.counts.releases);
        inner->releaseWritten();
    }
    bool syncAll(std::error_code& error) override
    {
        if (syncFault) {
            error = syncFault;
            return false;
        }
        return inner->syncAll(error);
    }
    bool close(std::error_code& error) override { return inner->close(error); }
    FileId id(std::error_code& error) override { return inner->id(error); }
    void discard() override { inner->discard(); }
    // Whether its bytes must go through it for the fault to hit.
    bool armed() const { return failAfter_ >= 0; }
    std::unique_ptr<Writer> inner;
    bool reopened = false;  // by a checkpoint, to flush and date it
    // Empty means no fault. It is filled by openWritten, so only reopened files can fail this way.
    std::error_code syncFault;

private:
    FaultyFileSystem& fs_;
    std::int64_t failAfter_;
    std::error_code fault_;
    std::int64_t done_ = 0;
};

// Takes the wrapper off a writer before it goes to the inner file system, which then gets the
// object it made itself. A writer that is not wrapped is returned as it is.
Writer& innermost(Writer& writer)
{
    auto* faulty = dynamic_cast<FaultyWriter*>(&writer);
    return faulty != nullptr ? *faulty->inner : writer;
}

}  // namespace

// Applies the file system's faults to what goes through one open folder.
class FaultyFolder final : public Folder {
public:
    // The path must already end with a separator, since names are appended to it directly.
    FaultyFolder(FaultyFileSystem& fs, std::unique_ptr<Folder> inner, std::string path)
        : fs_(fs), inner_(std::move(inner)), path_(std::move(path))
    {
    }

    std::unique_ptr<Listing> list(std::error_code& error) override
    {
        countOne(fs_.counts.lists);
        // The rule sees the folder's path with its trailing separator, as in "/a/" rather than
        // "/a".
        if (fs_.fail(fs_.faults.failList, path_, error))
            return nullptr;
        return fs_.wrap(inner_->list(error));
    }
    FileStatus status(const std::string& name, Links links, std::error_code& error) override
    {
        countOne(fs_.counts.status);
        return inner_->status(name, links, error);
    }
    std::unique_ptr<Folder> openFolder(const std::string& name, Links links, std::error_code& error) override
    {
        // The separator is added here to keep the new folder's path ready for appending names. A
        // folder that failed to open stays null through wrap.
        return fs_.wrap(inner_->openFolder(name, links, error), at(name) + fs_.separator());
    }
    bool makeFolder(const std::string& name, std::uint32_t permissions, std::error_code& error) override
    {
        return !fs_.fail(fs_.faults.failMakeFolder, at(name), error) && inner_->makeFolder(name, permissions, error);
    }
    std::unique_ptr<Reader> openRead(const std::string& name, std::error_code& error) override
    {
        countOne(fs_.counts.opens);
        if (fs_.fail(fs_.faults.failOpenRead, at(name), error))
            return nullptr;
        return fs_.wrap(inner_->openRead(name, error), at(name));
    }
    std::unique_ptr<Reader> openReadFromMedium(const std::string& name, std::error_code& error) override
    {
        if (fs_.onReadBack)
            fs_.onReadBack(at(name));
        if (fs_.fail(fs_.faults.failOpenRead, at(name), error))
            return nullptr;
        auto reader = fs_.wrap(inner_->openReadFromMedium(name, error), at(name));
        // Altering goes around the reader already wrapped, and only on this way of reading: the
        // same file opened with openRead shows its true bytes.
        if (reader && fs_.faults.alterReadBack && fs_.faults.alterReadBack(at(name)))
            return std::make_unique<AlteredReader>(std::move(reader));
        return reader;
    }
    std::unique_ptr<Writer> createNew(const std::string& name, std::uint32_t permissions,
                                      std::error_code& error) override
    {
        countOne(fs_.counts.creates);
        if (fs_.fail(fs_.faults.failCreate, at(name), error))
            return nullptr;
        return fs_.wrap(inner_->createNew(name, permissions, error));
    }
    std::unique_ptr<Writer> createUnnamed(std::uint32_t permissions, std::error_code& error) override
    {
        countOne(fs_.counts.creates);
        // There is no name yet, so the rule is asked about the folder itself. A rule that matches
        // a file's final name can first take hold in linkUnnamed.
        if (fs_.fail(fs_.faults.failCreate, path_, error))
            return nullptr;
        return fs_.wrap(inner_->createUnnamed(permissions, error));
    }
    bool linkUnnamed(Writer& writer, const std::string& name, std::error_code& error) override
    {
        if (fs_.beforeNaming)
            fs_.beforeNaming(at(name));
        // Giving a name to an unnamed file falls under the rename rule as well, so one rule covers
        // both ways a finished file gets its name. The second rule fails this way alone.
        return !fs_.fail(fs_.faults.failRename, at(name), error)
            && !fs_.fail(fs_.faults.failLinkUnnamed, at(name), error)
            && inner_->linkUnnamed(innermost(writer), name, error);
    }
    bool rename(const std::string& from, const std::string& to, std::error_code& error) override
    {
        // The hook runs before the rule is asked, so it is called even when the rename is then
        // made to fail.
        if (fs_.beforeRenaming)
            fs_.beforeRenaming(at(to));
        return !fs_.fail(fs_.faults.failRename, at(to), error) && inner_->rename(from, to, error);
    }
    bool placeNew(const std::string& from, Folder& target, const std::string& to, bool& fromStays,
                  std::error_code& error) override
    {
        // Set first so that each early failure below leaves it false.
        fromStays = false;
        // Folders opened through this file system are all wrapped, which is what the cast relies
        // on; a target from elsewhere must not be passed in.
        auto& into = static_cast<FaultyFolder&>(target);
        if (fs_.beforeNaming)
            fs_.beforeNaming(into.at(to));
        // Stands for a target on another volume, so it reports the cross-device error in place of
        // the configured one. The test compares folder objects, not paths: two handles on the same
        // folder count as different.
        if (&into != this && fs_.faults.failRenameAcross && fs_.faults.failRenameAcross(into.at(to))) {
            error = platformError(Failure::CrossDevice);
            return false;
        }
        if (fs_.fail(fs_.faults.failRename, into.at(to), error))
            return false;
        // Imitates a file system that places a file by giving it a second name. The link goes
        // straight to the inner folder, past the failLink rule, and fromStays then tells the
        // caller that the old name is still there.
        if (!fs_.faults.namesBySecondName)
            return inner_->placeNew(from, *into.inner_, to, fromStays, error);
        if (!inner_->linkInto(from, *into.inner_, to, error))
            return false;
        fromStays = true;
        return true;
    }
    bool remove(const std::string& name, std::error_code& error) override { return inner_->remove(name, error); }
    bool removeFolder(const std::string& name, std::error_code& error) override
    {
        return inner_->removeFolder(name, error);
    }
    bool linkInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        // The rule is asked about the source path here and in moveInto, while rename and placeNew
        // ask about the destination.
        if (fs_.fail(fs_.faults.failLink, at(name), error))
            return false;
        return inner_->linkInto(name, *static_cast<FaultyFolder&>(target).inner_, targetName, error);
    }
    bool moveInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        if (fs_.fail(fs_.faults.failRename, at(name), error))
            return false;
        return inner_->moveInto(name, *static_cast<FaultyFolder&>(target).inner_, targetName, error);
    }
    bool setModifiedIfSame(const std::string& name, const FileId& id, std::int64_t seconds, std::int32_t nanos,
                           std::error_code& error) override
    {
        // When the date is dropped, the inner call is skipped and success is returned, so the
        // check of the file's identity does not take place either.
        return dropsDatesByName(error) || inner_->setModifiedIfSame(name, id, seconds, nanos, error);
    }
    bool removeStaleFile(const std::string& name, std::error_code& error) override
    {
        return inner_->removeStaleFile(name, error);
    }
    bool flush(std::error_code& error) override
    {
        countOne(fs_.counts.flushes);
        return !fs_.fail(fs_.faults.failFlush, path_, error) && inner_->flush(error);
    }
    bool flushEntries(std::error_code& error) override
    {
        countOne(fs_.counts.entryFlushes);
        return !fs_.fail(fs_.faults.failFlush, path_, error) && inner_->flushEntries(error);
    }
    std::unique_ptr<Writer> openWritten(const std::string& name, const FileId& id, std::error_code& error) override
    {
        auto file = fs_.wrap(inner_->openWritten(name, id, error));
        if (auto* faulty = dynamic_cast<FaultyWriter*>(file.get())) {
            faulty->reopened = true;
            // The result is ignored on purpose: a matching rule writes its error into syncFault,
            // otherwise the field stays empty. The open itself succeeds and the failure shows only
            // at the sync.
            fs_.fail(fs_.faults.failFlush, at(name), faulty->syncFault);
        }
        return file;
    }
    Volume volume(std::error_code& error) override
    {
        // A volume set by the test answers for every folder, whatever its path.
        if (fs_.volume) {
            error.clear();
            return *fs_.volume;
        }
        return inner_->volume(error);
    }

private:
    std::string at(const std::string& name) const { return path_ + name; }
    // Dates set by name are kept under two of the settings. NotWhileWritten is one of them because
    // a change by name does not go through the handle that is writing.
    bool dropsDatesByName(std::error_code& error) const
    {
        if (fs_.faults.datesKept == FaultyFileSystem::DatesKept::All
            || fs_.faults.datesKept == FaultyFileSystem::DatesKept::NotWhileWritten)
            return false;
        error.clear();
        return true;
    }

    FaultyFileSystem& fs_;
    std::unique_ptr<Folder> inner_;
    std::string path_;  // with its trailing separator
};

// An unset rule never matches. When nothing matches, the error is left untouched, so the inner
// call that follows is the one to set it.
bool FaultyFileSystem::fail(const Rule& rule, const std::string& path, std::error_code& error) const
{
    if (!rule || !rule(path))
        return false;
    error = platformError(faults.failure);
    return true;
}

std::unique_ptr<Reader> FaultyFileSystem::wrap(std::unique_ptr<Reader> reader, std::string path)
{
    // A reader stays bare unless a read fault or the onSpanFrom hook needs it, which lets copySpan
    // hand it directly to the inner file system. Both are looked at when the file is opened;
    // setting them later does not affect readers already open.
    if (!reader || (faults.readFailsAfter < 0 && !onSpanFrom))
        return reader;
    return std::make_unique<FaultyReader>(std::move(reader), std::move(path), faults.readFailsAfter,
                                          platformError(faults.failure));
}

// Every writer is wrapped, so that its syncs are counted and its dates can be dropped.
std::unique_ptr<Writer> FaultyFileSystem::wrap(std::unique_ptr<Writer> writer)
{
    if (!writer)
        return writer;
    return std::make_unique<FaultyWriter>(*this, std::move(writer), faults.writeFailsAfter,
                                          platformError(faults.failure));
}

std::unique_ptr<Listing> FaultyFileSystem::wrap(std::unique_ptr<Listing> listing)
{
    if (!listing)
        return nullptr;
    return std::make_unique<CountingListing>(std::move(listing), counts.listed);
}

std::unique_ptr<Folder> FaultyFileSystem::wrap(std::unique_ptr<Folder> folder, std::string path)
{
    if (!folder)
        return nullptr;
    return std::make_unique<FaultyFolder>(*this, std::move(folder), std::move(path));
}

FileStatus FaultyFileSystem::status(const std::string& path, std::error_code& error)
{
    countOne(counts.status);
    return inner_.status(path, error);
}

std::unique_ptr<Folder> FaultyFileSystem::openFolder(const std::string& path, std::error_code& error)
{
    std::string withSeparator = path;
    // The root "/" already ends with its separator and must not get a second one. An empty path
    // becomes just the separator for the rules, while the inner call still gets the path as it was
    // given.
    if (withSeparator.empty() || withSeparator.back() != separator())
        withSeparator += separator();
    return wrap(inner_.openFolder(path, error), std::move(withSeparator));
}

bool FaultyFileSystem::makeFolder(const std::string& path, std::error_code& error)
{
    return !fail(faults.failMakeFolder, path, error) && inner_.makeFolder(path, error);
}

std::unique_ptr<Reader> FaultyFileSystem::openRead(const std::string& path, std::error_code& error)
{
    countOne(counts.opens);
    if (fail(faults.failOpenRead, path, error))
        return nullptr;
    return wrap(inner_.openRead(path, error), path);
}

std::unique_ptr<Writer> FaultyFileSystem::openAppend(const std::string& path, Links links, std::error_code& error)
{
    // Shares the failCreate rule with the folder's ways of creating a file, but does not add to
    // the count of creations.
    return fail(faults.failCreate, path, error) ? nullptr : wrap(inner_.openAppend(path, links, error));
}

std::unique_ptr<Writer> FaultyFileSystem::createTruncate(const std::string& path, Links links, std::error_code& error)
{
    return fail(faults.failCreate, path, error) ? nullptr : wrap(inner_.createTruncate(path, links, error));
}

SpanResult FaultyFileSystem::copySpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error)
{
    if (onSpan)
        onSpan();
    if (auto* source = dynamic_cast<FaultyReader*>(&from); source != nullptr && onSpanFrom)
        onSpanFrom(source->path);
    {
        std::lock_guard lock(spanCounts_);  // spans of several files may move at once
        // Zero means no span seen yet, so the first one sets the value. Spans of 4096 and then
        // 1024 leave 1024 as the smallest and 4096 as the largest. What counts is the size asked
        // for, not the bytes that were moved.
        counts.smallestSpan = counts.smallestSpan == 0 ? maxBytes : std::min(counts.smallestSpan, maxBytes);
        counts.largestSpan = std::max(counts.largestSpan, maxBytes);
    }
    // With a fault armed, move the bytes through the wrappers so that the fault hits at
    // its byte; otherwise hand the real handles to the inner file system.
    auto* reader = dynamic_cast<FaultyReader*>(&from);
    auto* writer = dynamic_cast<FaultyWriter*>(&to);
    // A wrapped reader always takes the slower way through the buffer, even if it was wrapped only
    // for the hook, whereas a wrapped writer does so only with a write fault armed.
    if (reader == nullptr && (writer == nullptr || !writer->armed()))
        return inner_.copySpan(from, innermost(to), maxBytes, error);
    // The buffer is held to 1 MiB, however large the span asked for.
    std::vector<char> buffer(std::min<std::size_t>(maxBytes, 1 << 20));
    return moveThroughBuffer(from, to, buffer, error);
}

bool FaultyFileSystem::flush(const std::string& path, std::error_code& error)
{
    countOne(counts.flushes);
    return !fail(faults.failFlush, path, error) && inner_.flush(path, error);
}

std::unique_ptr<FileLock> FaultyFileSystem::lockFile(const std::string& path, LockWait wait, std::error_code& error)
{
    if (beforeLocking)
        beforeLocking(path);
    if (fail(faults.failLock, path, error))
        return nullptr;
    auto lock = inner_.lockFile(path, wait, error);
    // Only locks that were obtained are counted, unlike opens and flushes, which are counted as
    // attempts.
    if (lock)
        countOne(counts.locks);
    return lock;
}

}  // namespace nimbra::os
