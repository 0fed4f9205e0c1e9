#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nimbra::os {

enum class EntryKind : std::uint8_t {
    None,    // missing, dangling link, or not reachable
    File,    // regular file (links followed)
    Folder,  // directory (links followed)
    Special, // FIFO, socket, device: never opened by the engine
};

// Identity of a folder on its file system; used to keep the walk out of loops.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct FileStatus {
    EntryKind kind = EntryKind::None;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
    bool writable = true;       // any write permission bit set
    FileId id;

    bool exists() const { return kind != EntryKind::None; }
};

struct ListedEntry {
    std::string name;
    FileStatus status;
};

// Entries of one folder: "." and ".." first, then the others in byte order of
// their names, the order the home platform's file system gives.
class Listing {
public:
    virtual ~Listing() = default;
    virtual bool next(ListedEntry& entry) = 0;
};

class Reader {
public:
    virtual ~Reader() = default;
    // Bytes read, 0 at the end of the file, -1 on failure.
    virtual std::int64_t read(void* buffer, std::size_t count) = 0;
};

class Writer {
public:
    virtual ~Writer() = default;
    // Bytes written, -1 on failure.
    virtual std::int64_t write(const void* buffer, std::size_t count) = 0;
    virtual bool setModified(std::int64_t secondsSinceEpoch) = 0;
    // Puts the file's data on the medium before returning.
    virtual bool sync() = 0;
    virtual bool close() = 0;
};

// Outcome of moving one span from a reader to a writer.
struct SpanResult {
    enum class Status { Moved, EndOfFile, ReadFailed, WriteFailed };
    Status status = Status::EndOfFile;
    std::int64_t bytes = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual char separator() const = 0;
    // Follows symbolic links.
    virtual FileStatus status(const std::string& path) = 0;
    // nullptr when the folder cannot be listed.
    virtual std::unique_ptr<Listing> list(const std::string& folder) = 0;
    // Creates one folder; fails when its parent is missing or it exists.
    virtual bool makeFolder(const std::string& path) = 0;
    virtual std::unique_ptr<Reader> openRead(const std::string& path) = 0;
    // Creates a new, empty file; fails when the name is taken.
    virtual std::unique_ptr<Writer> createNew(const std::string& path) = 0;
    // Creates a file without a name in `folder`, to be given one by linkUnnamed when it is
    // complete; nullptr where the file system cannot (the caller then uses createNew).
    virtual std::unique_ptr<Writer> createUnnamed(const std::string& folder) = 0;
    // Gives a file from createUnnamed the name `path`; fails when the name is taken.
    virtual bool linkUnnamed(Writer& writer, const std::string& path) = 0;
    // Opens a text file for appending, creating it when missing.
    virtual std::unique_ptr<Writer> openAppend(const std::string& path) = 0;
    // Creates or empties a file.
    virtual std::unique_ptr<Writer> createTruncate(const std::string& path) = 0;
    // Moves up to maxBytes; uses in-kernel copying where the file systems allow it.
    virtual SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes) = 0;
    // The file a symbolic link at `path` finally leads to; `path` itself when it is no link.
    virtual std::string resolveLink(const std::string& path) = 0;
    // Atomically puts `from` in place of `to`.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    // Writes the cached data of the file system holding `path` to its medium.
    virtual bool flush(const std::string& path) = 0;
    // Error number of the last failed call, for messages.
    virtual int lastError() const = 0;
};

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> makeNativeFileSystem();

}  // namespace nimbra::os
