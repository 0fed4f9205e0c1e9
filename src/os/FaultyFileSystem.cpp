/*
 * Stands in front of another file system, counts calls and listed entries, and makes chosen
 * operations fail. Rules on paths are asked through fail before the inner call, which is skipped
 * when a rule matches. Limits on bytes work later: the opened reader or writer is wrapped in an
 * object that breaks off after the set number of bytes. Because the inner file system should get
 * the handles it made itself, linkUnnamed unwraps a writer and copySpan moves the bytes itself
 * when either side is wrapped.
 */
#include "os/FaultyFileSystem.h"

#include <algorithm>
#include <vector>

namespace nimbra::os {
namespace {

// Counts entries as they are read, leaving out "." and "..", so a listing abandoned halfway counts
// only what was fetched. The counter is a reference into the file system's counts, which must
// therefore outlive the listing.
class CountingListing final : public Listing {
public:
    CountingListing(std::unique_ptr<Listing> inner, std::int64_t& counter) : inner_(std::move(inner)), counter_(counter) {}
    bool next(ListedEntry& entry) override
    {
        bool more = inner_->next(entry);
        if (more && entry.name != "." && entry.name != "..")
            ++counter_;
        return more;
    }

private:
    std::unique_ptr<Listing> inner_;
    std::int64_t& counter_;
};

// Delivers failAfter bytes in total, then fails every read; a negative limit means none. With a
// limit of 10 and reads of 8 bytes, the first gives 8, the second is cut to 2 and the third
// returns -1.
class FaultyReader final : public Reader {
public:
    FaultyReader(std::unique_ptr<Reader> inner, std::int64_t failAfter) : inner(std::move(inner)), failAfter_(failAfter) {}
    std::int64_t read(void* buffer, std::size_t count) override
    {
        if (failAfter_ >= 0) {
            // Checked before the inner read, so a file of exactly failAfter bytes ends in -1 where
            // its end would have given 0.
            std::int64_t room = failAfter_ - done_;
            if (room <= 0)
                return -1;
            count = std::min<std::size_t>(count, static_cast<std::size_t>(room));
        }
        std::int64_t n = inner->read(buffer, count);
        if (n > 0)
            done_ += n;
        return n;
    }
    std::unique_ptr<Reader> inner;

private:
    std::int64_t failAfter_;
    std::int64_t done_ = 0;
};

// Takes failAfter bytes in total, with a negative limit for none. With a limit of 10 and writes of
// 8 bytes, the first writes 8, the second writes 2 and returns that short count, and the third
// returns -1. Setting the date, syncing and closing are passed on whatever the limit.
class FaultyWriter final : public Writer {
public:
    FaultyWriter(std::unique_ptr<Writer> inner, std::int64_t failAfter) : inner(std::move(inner)), failAfter_(failAfter) {}
    std::int64_t write(const void* buffer, std::size_t count) override
    {
        if (failAfter_ >= 0) {
            std::int64_t room = failAfter_ - done_;
            if (room <= 0)
                return -1;
            if (static_cast<std::int64_t>(count) > room) {
                std::int64_t n = inner->write(buffer, static_cast<std::size_t>(room));
                // An inner failure returns a negative number, which must not lower the count of
                // bytes done.
                done_ += std::max<std::int64_t>(n, 0);
                return n;
            }
        }
        std::int64_t n = inner->write(buffer, count);
        if (n > 0)
            done_ += n;
        return n;
    }
    bool setModified(std::int64_t seconds) override { return inner->setModified(seconds); }
    bool sync() override { return inner->sync(); }
    bool close() override { return inner->close(); }
    // Public so that linkUnnamed can reach the real writer.
    std::unique_ptr<Writer> inner;

private:
    std::int64_t failAfter_;
    std::int64_t done_ = 0;
};

}  // namespace

// Decides whether a rule hits the path and sets lastError_ either way: to the injected code on a
// hit, otherwise to 0, so that an old injected code does not linger. An unset rule matches
// nothing; it is tested first because calling an empty std::function throws.
bool FaultyFileSystem::fail(const std::function<bool(const std::string&)>& rule, const std::string& path)
{
    if (rule && rule(path)) {
        lastError_ = faults.errorCode;
        return true;
    }
    lastError_ = 0;
    return false;
}

FileStatus FaultyFileSystem::status(const std::string& path)
{
    ++counts.status;
    return inner_.status(path);
}

std::unique_ptr<Listing> FaultyFileSystem::list(const std::string& folder)
{
    // Counts the attempt, even when the folder cannot be listed.
    ++counts.lists;
    auto listing = inner_.list(folder);
    if (!listing)
        return nullptr;
    return std::make_unique<CountingListing>(std::move(listing), counts.listed);
}

bool FaultyFileSystem::makeFolder(const std::string& path)
{
    return !fail(faults.failMakeFolder, path) && inner_.makeFolder(path);
}

std::unique_ptr<Reader> FaultyFileSystem::openRead(const std::string& path)
{
    ++counts.opens;
    if (fail(faults.failOpenRead, path))
        return nullptr;
    auto reader = inner_.openRead(path);
    // Without a limit the reader is returned unwrapped, which is how copySpan knows that no fault
    // is armed. The limit is copied on opening, so a later change of faults does not affect a
    // reader already open.
    if (!reader || faults.readFailsAfter < 0)
        return reader;
    return std::make_unique<FaultyReader>(std::move(reader), faults.readFailsAfter);
}

// Passes null through, so a failure of the inner file system still reaches the caller as null.
std::unique_ptr<Writer> FaultyFileSystem::wrap(std::unique_ptr<Writer> writer)
{
    if (!writer || faults.writeFailsAfter < 0)
        return writer;
    return std::make_unique<FaultyWriter>(std::move(writer), faults.writeFailsAfter);
}

std::unique_ptr<Writer> FaultyFileSystem::createNew(const std::string& path)
{
    ++counts.creates;
    return fail(faults.failCreate, path) ? nullptr : wrap(inner_.createNew(path));
}

std::unique_ptr<Writer> FaultyFileSystem::createUnnamed(const std::string& folder)
{
    ++counts.creates;
    // There is no file name yet, so the rule is asked about the folder.
    return fail(faults.failCreate, folder) ? nullptr : wrap(inner_.createUnnamed(folder));
}

// Giving the file its name falls under the rename rule, asked about the final path. The wrapper,
// if there is one, is taken off before the inner call.
bool FaultyFileSystem::linkUnnamed(Writer& writer, const std::string& path)
{
    auto* faulty = dynamic_cast<FaultyWriter*>(&writer);
    return !fail(faults.failRename, path) && inner_.linkUnnamed(faulty ? *faulty->inner : writer, path);
}

std::unique_ptr<Writer> FaultyFileSystem::openAppend(const std::string& path)
{
    return fail(faults.failCreate, path) ? nullptr : wrap(inner_.openAppend(path));
}

std::unique_ptr<Writer> FaultyFileSystem::createTruncate(const std::string& path)
{
    return fail(faults.failCreate, path) ? nullptr : wrap(inner_.createTruncate(path));
}

SpanResult FaultyFileSystem::copySpan(Reader& from, Writer& to, std::size_t maxBytes)
{
    // With a fault armed, move the bytes through the wrappers so that the fault hits at
    // its byte; otherwise hand the real handles to the inner file system.
    auto* reader = dynamic_cast<FaultyReader*>(&from);
    auto* writer = dynamic_cast<FaultyWriter*>(&to);
    if (reader == nullptr && writer == nullptr)
        return inner_.copySpan(from, to, maxBytes);
    // Moves at most 1 MiB (1 << 20 bytes) per call, even when maxBytes is larger, so the caller
    // has to repeat it until EndOfFile.
    std::vector<char> buffer(std::min<std::size_t>(maxBytes, 1 << 20));
    std::int64_t n = from.read(buffer.data(), buffer.size());
    if (n < 0)
        return {SpanResult::Status::ReadFailed, 0};
    if (n == 0)
        return {SpanResult::Status::EndOfFile, 0};
    // A short write counts as failed: with 8 bytes read and room for 3, the result is WriteFailed
    // with 3. The reader has by then moved past all 8, so the copy cannot simply be continued from
    // it.
    std::int64_t written = to.write(buffer.data(), static_cast<std::size_t>(n));
    if (written != n)
        return {SpanResult::Status::WriteFailed, std::max<std::int64_t>(written, 0)};
    return {SpanResult::Status::Moved, n};
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to)
{
    // The rule is asked about the new name, not the old one.
    return !fail(faults.failRename, to) && inner_.rename(from, to);
}

bool FaultyFileSystem::remove(const std::string& path) { return inner_.remove(path); }

bool FaultyFileSystem::flush(const std::string& path)
{
    return !fail(faults.failFlush, path) && inner_.flush(path);
}

}  // namespace nimbra::os
