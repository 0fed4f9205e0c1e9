#include "support/FaultyFileSystem.h"

#include <algorithm>
#include <vector>

namespace nimbra::os {
namespace {

class CountingListing final : public Listing {
public:
    CountingListing(std::unique_ptr<Listing> inner, std::int64_t& counter) : inner_(std::move(inner)), counter_(counter)
    {
    }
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

// The error a fault reports, where the file system's callers read it.
struct FaultError {
    int& lastError;
    int code;
    std::int64_t fail() const
    {
        lastError = code;
        return -1;
    }
};

class FaultyReader final : public Reader {
public:
    FaultyReader(std::unique_ptr<Reader> inner, std::int64_t failAfter, FaultError error)
        : inner(std::move(inner)), failAfter_(failAfter), error_(error)
    {
    }
    std::int64_t read(void* buffer, std::size_t count) override
    {
        if (failAfter_ >= 0) {
            std::int64_t room = failAfter_ - done_;
            if (room <= 0)
                return error_.fail();
            count = std::min<std::size_t>(count, static_cast<std::size_t>(room));
        }
        std::int64_t n = inner->read(buffer, count);
        if (n > 0)
            done_ += n;
        return n;
    }
    FileStatus status() override { return inner->status(); }
    std::unique_ptr<Reader> inner;

private:
    std::int64_t failAfter_;
    FaultError error_;
    std::int64_t done_ = 0;
};

class FaultyWriter final : public Writer {
public:
    FaultyWriter(std::unique_ptr<Writer> inner, std::int64_t failAfter, FaultError error)
        : inner(std::move(inner)), failAfter_(failAfter), error_(error)
    {
    }
    std::int64_t write(const void* buffer, std::size_t count) override
    {
        if (failAfter_ >= 0) {
            std::int64_t room = failAfter_ - done_;
            if (room <= 0)
                return error_.fail();
            if (static_cast<std::int64_t>(count) > room) {
                std::int64_t n = inner->write(buffer, static_cast<std::size_t>(room));
                done_ += std::max<std::int64_t>(n, 0);
                error_.fail();  // a short write is a failed one
                return n;
            }
        }
        std::int64_t n = inner->write(buffer, count);
        if (n > 0)
            done_ += n;
        return n;
    }
    bool setModified(std::int64_t seconds, std::int32_t nanos) override { return inner->setModified(seconds, nanos); }
    bool sync() override { return inner->sync(); }
    bool close() override { return inner->close(); }
    std::unique_ptr<Writer> inner;

private:
    std::int64_t failAfter_;
    FaultError error_;
    std::int64_t done_ = 0;
};

Writer& innermost(Writer& writer)
{
    auto* faulty = dynamic_cast<FaultyWriter*>(&writer);
    return faulty != nullptr ? *faulty->inner : writer;
}

}  // namespace

// Applies the file system's faults to what goes through one open folder.
class FaultyFolder final : public Folder {
public:
    FaultyFolder(FaultyFileSystem& fs, std::unique_ptr<Folder> inner, std::string path)
        : fs_(fs), inner_(std::move(inner)), path_(std::move(path))
    {
    }

    std::unique_ptr<Listing> list() override
    {
        ++fs_.counts.lists;
        if (fs_.fail(fs_.faults.failList, path_))
            return nullptr;
        return fs_.wrap(inner_->list());
    }
    FileStatus status(const std::string& name, Links links) override
    {
        ++fs_.counts.status;
        return inner_->status(name, links);
    }
    std::unique_ptr<Folder> openFolder(const std::string& name, Links links) override
    {
        return fs_.wrap(inner_->openFolder(name, links), at(name) + fs_.separator());
    }
    bool makeFolder(const std::string& name, std::uint32_t permissions) override
    {
        return !fs_.fail(fs_.faults.failMakeFolder, at(name)) && inner_->makeFolder(name, permissions);
    }
    std::unique_ptr<Reader> openRead(const std::string& name) override
    {
        ++fs_.counts.opens;
        if (fs_.fail(fs_.faults.failOpenRead, at(name)))
            return nullptr;
        return fs_.wrap(inner_->openRead(name));
    }
    std::unique_ptr<Writer> createNew(const std::string& name, std::uint32_t permissions) override
    {
        ++fs_.counts.creates;
        return fs_.fail(fs_.faults.failCreate, at(name)) ? nullptr : fs_.wrap(inner_->createNew(name, permissions));
    }
    std::unique_ptr<Writer> createUnnamed(std::uint32_t permissions) override
    {
        ++fs_.counts.creates;
        return fs_.fail(fs_.faults.failCreate, path_) ? nullptr : fs_.wrap(inner_->createUnnamed(permissions));
    }
    bool linkUnnamed(Writer& writer, const std::string& name) override
    {
        return !fs_.fail(fs_.faults.failRename, at(name)) && !fs_.fail(fs_.faults.failLinkUnnamed, at(name))
            && inner_->linkUnnamed(innermost(writer), name);
    }
    bool rename(const std::string& from, const std::string& to) override
    {
        return !fs_.fail(fs_.faults.failRename, at(to)) && inner_->rename(from, to);
    }
    bool remove(const std::string& name) override { return inner_->remove(name); }
    bool setModified(const std::string& name, std::int64_t seconds, std::int32_t nanos) override
    {
        return inner_->setModified(name, seconds, nanos);
    }
    bool removeStaleFile(const std::string& name) override { return inner_->removeStaleFile(name); }
    bool flush() override { return !fs_.fail(fs_.faults.failFlush, path_) && inner_->flush(); }

private:
    std::string at(const std::string& name) const { return path_ + name; }

    FaultyFileSystem& fs_;
    std::unique_ptr<Folder> inner_;
    std::string path_;  // with its trailing separator
};

bool FaultyFileSystem::fail(const Rule& rule, const std::string& path)
{
    if (rule && rule(path)) {
        lastError_ = faults.errorCode;
        return true;
    }
    lastError_ = 0;
    return false;
}

std::unique_ptr<Reader> FaultyFileSystem::wrap(std::unique_ptr<Reader> reader)
{
    if (!reader || faults.readFailsAfter < 0)
        return reader;
    return std::make_unique<FaultyReader>(std::move(reader), faults.readFailsAfter,
                                          FaultError{lastError_, faults.errorCode});
}

std::unique_ptr<Writer> FaultyFileSystem::wrap(std::unique_ptr<Writer> writer)
{
    if (!writer || faults.writeFailsAfter < 0)
        return writer;
    return std::make_unique<FaultyWriter>(std::move(writer), faults.writeFailsAfter,
                                          FaultError{lastError_, faults.errorCode});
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

FileStatus FaultyFileSystem::status(const std::string& path)
{
    ++counts.status;
    return inner_.status(path);
}

std::unique_ptr<Folder> FaultyFileSystem::openFolder(const std::string& path)
{
    std::string withSeparator = path;
    if (withSeparator.empty() || withSeparator.back() != separator())
        withSeparator += separator();
    return wrap(inner_.openFolder(path), std::move(withSeparator));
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
    return wrap(inner_.openRead(path));
}

std::unique_ptr<Writer> FaultyFileSystem::openAppend(const std::string& path, Links links)
{
    return fail(faults.failCreate, path) ? nullptr : wrap(inner_.openAppend(path, links));
}

std::unique_ptr<Writer> FaultyFileSystem::createTruncate(const std::string& path, Links links)
{
    return fail(faults.failCreate, path) ? nullptr : wrap(inner_.createTruncate(path, links));
}

SpanResult FaultyFileSystem::copySpan(Reader& from, Writer& to, std::size_t maxBytes)
{
    counts.smallestSpan = counts.smallestSpan == 0 ? maxBytes : std::min(counts.smallestSpan, maxBytes);
    counts.largestSpan = std::max(counts.largestSpan, maxBytes);
    // With a fault armed, move the bytes through the wrappers so that the fault hits at
    // its byte; otherwise hand the real handles to the inner file system.
    auto* reader = dynamic_cast<FaultyReader*>(&from);
    auto* writer = dynamic_cast<FaultyWriter*>(&to);
    if (reader == nullptr && writer == nullptr)
        return inner_.copySpan(from, to, maxBytes);
    std::vector<char> buffer(std::min<std::size_t>(maxBytes, 1 << 20));
    std::int64_t n = from.read(buffer.data(), buffer.size());
    if (n < 0)
        return {SpanResult::Status::ReadFailed, 0};
    if (n == 0)
        return {SpanResult::Status::EndOfFile, 0};
    std::int64_t written = to.write(buffer.data(), static_cast<std::size_t>(n));
    if (written != n)
        return {SpanResult::Status::WriteFailed, std::max<std::int64_t>(written, 0)};
    return {SpanResult::Status::Moved, n};
}

bool FaultyFileSystem::flush(const std::string& path) { return !fail(faults.failFlush, path) && inner_.flush(path); }

}  // namespace nimbra::os
