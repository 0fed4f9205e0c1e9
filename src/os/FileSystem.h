#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace nimbra::os {

enum class EntryKind : std::uint8_t {
    None,     // missing, dangling link, or not reachable
    File,     // regular file
    Folder,   // directory
    Special,  // FIFO, socket, device: never opened by the engine
    Link,     // a symbolic link, from look-ups that do not follow links
};

// Whether a look-up by name goes through a symbolic link standing at that name.
enum class Links : std::uint8_t { Follow, DoNotFollow };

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
    std::int32_t modifiedNanos = 0;
    std::uint32_t permissions = 0644;  // the nine rwx bits
    FileId id;

    bool exists() const { return kind != EntryKind::None; }
    // Any write permission bit set (checked on the bits, so that it holds for root too).
    bool writable() const { return (permissions & 0222) != 0; }
};

// The file system a folder lies on, as far as the decisions and the checks of a
// destination need to know it.
struct Volume {
    // Names this file system apart from every other one, across mounts and restarts where
    // the system gives such a name (a UUID, a volume GUID); otherwise what the mount is
    // known by. Empty only when nothing could be told.
    std::string id;
    std::string type;     // the system's own name for it: "ext4", "vfat", "fuse.sshfs", "NTFS"
    bool fat = false;     // FAT family: local times in two-second steps, files below 4 GiB
    bool remote = false;  // reached over a network or through FUSE
};

struct ListedEntry {
    std::string name;
    FileStatus status;  // of what the name leads to
    bool link = false;  // the name is a symbolic link (a reparse point on Windows)
};

// Threads: the interface thread makes every call, except these, which may run on the
// session's worker (core/common/Worker.h) while the interface thread goes on:
// - FileSystem::copySpan with its Reader and Writer (a large file's spans),
// - FileSystem::flush and unwrittenBytes, Folder::flush, flushEntries, openWritten,
//   setModifiedIfSame and status, and the Writers openWritten gives (checkpoints),
// - Writer::discard, and the destruction of any Writer, Reader or Folder (a file given up,
//   what a checkpoint or a span held),
// - Folder::openReadFromMedium with its Reader, and Folder::flush and setModifiedIfSame
//   (the read-back of the copies),
// - on a worker widened to a pool: Folder::openFolder and list (destination folders read
//   ahead of the walk), and for new files moved ahead of the walk Folder::createNew,
//   and every call of the Writer it gives and of the Reader handed to the task,
//   FileSystem::copySpan among them, and Folder::makeFolder (their staging folders).
// A Reader, Writer or Listing is used by one thread at a time; copySpan may run on several
// threads at once, each with its own Reader and Writer. The FileSystem and its Folders
// otherwise take calls from all threads at once.

// Every call below that can fail takes a trailing `error`, in the manner of
// std::filesystem's non-throwing calls: it keeps its return value (false, nullptr, -1),
// sets `error` to the system's own code on a failure and clears it on success.
// os::Failure (Errors.h) tells which kind of failure a code is.

// Entries of one folder: "." and ".." first, then the others in byte order of
// their names, the order the home platform's file system gives. The names are read when
// the listing is made, so going through them cannot fail. Of "." and ".." only the kind
// (a folder) is sure to be told: nobody copies them, and looking ".." up costs a trip
// over the wire on a network disk.
class Listing {
public:
    virtual ~Listing() = default;
    virtual bool next(ListedEntry& entry) = 0;
    // Entries the listing holds in all, "." and ".." among them, gone through or not.
    virtual std::size_t size() const = 0;
};

class Reader {
public:
    virtual ~Reader() = default;
    // Bytes read, 0 at the end of the file, -1 on failure.
    virtual std::int64_t read(void* buffer, std::size_t count, std::error_code& error) = 0;
    // What the open file is now (its size and time too), whatever its name leads to by now.
    virtual FileStatus status() = 0;
    // What the file was as it was opened; where the open itself tells nothing, what it is now.
    virtual FileStatus statusWhenOpened() { return status(); }
};

class Writer {
public:
    virtual ~Writer() = default;
    // Bytes written; -1 on failure, or fewer than `count` with `error` set when it failed
    // part way.
    virtual std::int64_t write(const void* buffer, std::size_t count, std::error_code& error) = 0;
    // Sets the modification time, and the access time to now: FUSE file systems built on
    // libfuse 2 drop a change of the modification time alone.
    virtual bool setModified(std::int64_t secondsSinceEpoch, std::int32_t nanos, std::error_code& error) = 0;
    // Puts the file's data on the medium before returning.
    virtual bool sync(std::error_code& error) = 0;
    virtual bool close(std::error_code& error) = 0;
    // Which file this is, wherever it is named by now. Never asks a remote server: a file
    // keeps its identity.
    virtual FileId id(std::error_code& error) = 0;
    // Has the system start writing the file's data to the medium, without waiting for it.
    virtual void startWriteBack() {}
    // Lets the system drop its cached pages of what was written since the last call. A
    // network disk's client keeps them, and frees them all at once, holding the caller up,
    // when a name of the file is removed; dropped as the file is written, they cost nothing
    // the wire is not waited for anyway.
    virtual void releaseWritten() {}
    // Puts the file's data and its times on the medium before returning.
    virtual bool syncAll(std::error_code& error) { return sync(error); }
    // Gives up the file's data without keeping it: it has no name, or the caller removes
    // the name next. What stays of it (a large file's cached pages, which may take the
    // disk's time to free) goes when the writer is destroyed, so the caller may destroy it
    // where nobody waits for it.
    virtual void discard() = 0;
};

// An advisory lock on a file, held until it is destroyed. It keeps out only those who take
// the same lock (FileSystem::lockFile), in this process or another; reads and writes of
// the file itself go on as ever. A process that ends lets go of its locks.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Whether taking a lock that another holds waits for it or fails at once.
enum class LockWait : std::uint8_t { Wait, DoNotWait };

// Outcome of moving one span from a reader to a writer.
struct SpanResult {
    enum class Status { Moved, EndOfFile, ReadFailed, WriteFailed };
    Status status = Status::EndOfFile;
    std::int64_t bytes = 0;
};

// An open folder. Every name given to it is one entry of this folder, looked up from the
// handle: neither the path's length nor what the folders above lead to by now matter.
// Everything a copy writes goes through here, and nothing here follows a link for writing.
class Folder {
public:
    virtual ~Folder() = default;
    // Looks names up following links (the source side of a walk).
    virtual std::unique_ptr<Listing> list(std::error_code& error) = 0;
    // A missing entry gives EntryKind::None, with the reason in `error`.
    virtual FileStatus status(const std::string& name, Links links, std::error_code& error) = 0;
    virtual std::unique_ptr<Folder> openFolder(const std::string& name, Links links, std::error_code& error) = 0;
    // Creates one folder with the permission bits less the umask; fails when the name is taken.
    virtual bool makeFolder(const std::string& name, std::uint32_t permissions, std::error_code& error) = 0;
    // Follows a link at the name (sources are read through links).
    virtual std::unique_ptr<Reader> openRead(const std::string& name, std::error_code& error) = 0;
    // Opens the file at `name` (never through a link) to read what its medium holds, not
    // what the system keeps of it in memory: the cached pages are written out and dropped
    // first, or bypassed. The read-back of a copy reads the disk.
    virtual std::unique_ptr<Reader> openReadFromMedium(const std::string& name, std::error_code& error) = 0;
    // A new file with the permission bits less the umask; fails when the name is taken,
    // even by a link. The file is locked against removeStaleFile while it is open.
    virtual std::unique_ptr<Writer> createNew(const std::string& name, std::uint32_t permissions,
                                              std::error_code& error) = 0;
    // A file without a name, given one by linkUnnamed; nullptr where the file system has none.
    virtual std::unique_ptr<Writer> createUnnamed(std::uint32_t permissions, std::error_code& error) = 0;
    // Fails when the name is taken.
    virtual bool linkUnnamed(Writer& writer, const std::string& name, std::error_code& error) = 0;
    // Within this folder; replaces whatever stands at `to` (a link itself, never its target).
    virtual bool rename(const std::string& from, const std::string& to, std::error_code& error) = 0;
    virtual bool remove(const std::string& name, std::error_code& error) = 0;
    // Removes an empty folder, never where a link leads.
    virtual bool removeFolder(const std::string& name, std::error_code& error) = 0;
    // Gives the entry at `name` (a link itself, never its target) a second name in
    // `target`, a folder of the same file system; fails where the file system has no
    // second names, and when the name is taken.
    virtual bool linkInto(const std::string& name, Folder& target, const std::string& targetName,
                          std::error_code& error) = 0;
    // Moves the entry at `name` to `targetName` in `target`, on the same file system;
    // fails when that name is taken.
    virtual bool moveInto(const std::string& name, Folder& target, const std::string& targetName,
                          std::error_code& error) = 0;
    // Gives a file written under a temporary name its name in `target` (this folder or
    // another), only where nothing stands at `to`: an entry that took the name meanwhile
    // is left alone and the call fails with FileExists. Fails with Failure::CrossDevice
    // where the two folders lie on different mounts. Where the file system can only give
    // the name as a second name (it refuses a rename that keeps a taken name), `from` stays
    // as the file's other name and `fromStays` is set, for the caller to remove off the
    // path that names files.
    virtual bool placeNew(const std::string& from, Folder& target, const std::string& to, bool& fromStays,
                          std::error_code& error) = 0;
    // Sets the times of the file at `name` as Writer::setModified does, only while it is
    // still the file `id`: a file another program put there since, or a link, is left
    // alone, and the call fails with FileNotFound.
    virtual bool setModifiedIfSame(const std::string& name, const FileId& id, std::int64_t seconds, std::int32_t nanos,
                                   std::error_code& error) = 0;
    // Removes a regular file at `name` unless some process holds it open for writing
    // through createNew; true when it was removed. A name that holds no such leftover
    // (another kind of entry, a file still being written) is no failure.
    virtual bool removeStaleFile(const std::string& name, std::error_code& error) = 0;
    // Writes the cached data of the file system holding this folder to its medium.
    virtual bool flush(std::error_code& error) = 0;
    // Opens the file at `name` to put it on the medium or date it, only while it is still the
    // file `id` and not a link: nullptr otherwise (FileNotFound), and where the file cannot
    // be opened so.
    virtual std::unique_ptr<Writer> openWritten(const std::string& name, const FileId& id, std::error_code& error)
    {
        (void)name, (void)id;
        error = std::make_error_code(std::errc::operation_not_supported);
        return nullptr;
    }
    // Puts this folder's entries (names given, renames) on the medium.
    virtual bool flushEntries(std::error_code& error) { return flush(error); }
    // The file system this folder lies on.
    virtual Volume volume(std::error_code& error) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual char separator() const = 0;
    // Follows symbolic links. A missing file gives EntryKind::None, with the reason in `error`.
    virtual FileStatus status(const std::string& path, std::error_code& error) = 0;
    // Follows links; nullptr when it cannot be opened.
    virtual std::unique_ptr<Folder> openFolder(const std::string& path, std::error_code& error) = 0;
    // Creates one folder; fails when its parent is missing or it exists.
    virtual bool makeFolder(const std::string& path, std::error_code& error) = 0;
    virtual std::unique_ptr<Reader> openRead(const std::string& path, std::error_code& error) = 0;
    // Opens a text file for appending, creating it when missing. With DoNotFollow a link
    // at the name makes it fail instead of writing where the link leads.
    virtual std::unique_ptr<Writer> openAppend(const std::string& path, Links links, std::error_code& error) = 0;
    // Creates or empties a file.
    virtual std::unique_ptr<Writer> createTruncate(const std::string& path, Links links, std::error_code& error) = 0;
    // Moves up to maxBytes; uses in-kernel copying where the file systems allow it.
    // `error` tells why a span failed.
    virtual SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error) = 0;
    // The file a symbolic link at `path` finally leads to; `path` itself when it is no link
    // or leads nowhere, so it has no failure to tell.
    virtual std::string resolveLink(const std::string& path) = 0;
    // Writes the cached data of the file system holding `path` to its medium.
    virtual bool flush(const std::string& path, std::error_code& error) = 0;
    // Takes the lock on the file at `path`, made empty when missing (its folder must be
    // there). Each call holds a lock of its own: two in one process keep each other out as
    // two processes do. With LockWait::DoNotWait a lock held elsewhere fails the call with
    // Failure::InUse.
    virtual std::unique_ptr<FileLock> lockFile(const std::string& path, LockWait wait, std::error_code& error) = 0;
    // Bytes the system holds in its cache to be written to some medium, its own and every
    // other program's; -1 where it cannot tell.
    virtual std::int64_t unwrittenBytes() { return -1; }
};

// Moves one span through `buffer` (at most its size) with plain reads and writes: the
// way every file system moves bytes when nothing faster is at hand.
SpanResult moveThroughBuffer(Reader& from, Writer& to, std::span<char> buffer, std::error_code& error);

// The buffers of a file system's spans, one for each span under way at once: spans of
// several files may move side by side on the worker's pool.
//
// Threads: any thread; a buffer taken is the taker's until it is given back.
class SpanBuffers {
public:
    explicit SpanBuffers(std::size_t bytes) : bytes_(bytes) {}
    // Moves one span, as moveThroughBuffer does, through a buffer of its own.
    SpanResult move(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error);

private:
    std::size_t bytes_;
    std::mutex mutex_;
    std::vector<std::vector<char>> free_;  // under the mutex
};

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> makeNativeFileSystem();

}  // namespace nimbra::os
