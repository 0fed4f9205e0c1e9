#pragma once

#include "os/Errors.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra::os {

// Wraps a file system, counts its calls and makes chosen operations fail, so that
// disk-full, read and create failures can be produced where permission bits cannot.
// Rules see whole paths, also for what goes through an open folder.
//
// Threads: as FileSystem.h says; the counts go up in atomic steps, and a test sets the
// faults and reads the counts while the worker is idle.
class FaultyFileSystem final : public FileSystem {
public:
    using Rule = std::function<bool(const std::string& path)>;
    // Which of the dates set on files the disk keeps; the others are taken without a
    // failure and change nothing.
    enum class DatesKept { All, NotByName, NotWhileWritten, None };
    struct Faults {
        Rule failOpenRead;
        Rule failCreate;  // createNew, createUnnamed (the folder's path), openAppend, createTruncate
        Rule failMakeFolder;
        Rule failRename;        // rename, placeNew and linkUnnamed, by the target's path
        Rule failRenameAcross;  // placeNew alone, by the target's path: CrossDevice, as into another mount
        Rule failLinkUnnamed;   // linkUnnamed alone, as where /proc is missing
        Rule failLink;          // second names (linkInto), by the linked file's path, as on FAT
        Rule failList;          // listings of the folder (path with its trailing separator)
        Rule failFlush;         // of the file system, and of a folder's entries or a copy at the path
        Rule failLock;          // lockFile, by the lock file's path
        // Read-backs of these files (openReadFromMedium) see their first byte changed: a
        // copy the medium did not keep as it was written.
        Rule alterReadBack;
        // Reads fail once this many bytes have been read from one file (-1: never).
        std::int64_t readFailsAfter = -1;
        // Writes fail once this many bytes have gone to one file (-1: never).
        std::int64_t writeFailsAfter = -1;
        // NotByName drops the dates set by name (a checkpoint's), NotWhileWritten those set
        // on a file being written (a FUSE disk that sets the time again as it closes the
        // file), None both.
        DatesKept datesKept = DatesKept::All;
        // A file system that refuses a rename keeping a taken name (sshfs): placeNew
        // names a file by a second name alone and leaves the old one.
        bool namesBySecondName = false;
        // What every fault reports, as this system's code of that kind.
        Failure failure = Failure::DiskFull;
    };
    struct Counts {
        std::int64_t status = 0;
        std::int64_t listed = 0;  // entries delivered by listings
        std::int64_t lists = 0;
        std::int64_t opens = 0;
        std::int64_t creates = 0;
        std::int64_t syncs = 0;         // of files being written
        std::int64_t flushes = 0;       // of whole file systems
        std::int64_t fileFlushes = 0;   // of copies reopened by a checkpoint
        std::int64_t entryFlushes = 0;  // of folders' entries
        std::int64_t locks = 0;         // taken by lockFile
        std::int64_t releases = 0;      // of written pages
        std::size_t smallestSpan = 0;   // span limits asked of copySpan
        std::size_t largestSpan = 0;
    };

    explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

    Faults faults;
    Counts counts;
    // What every folder reports as its file system, in place of the real one (a FAT disk,
    // a network share).
    std::optional<Volume> volume;
    // What the system holds to write in its cache, in place of the real figure: another
    // program writing much. Unknown unless a test says.
    std::int64_t unwritten = -1;
    // Called before each span moves, on the thread that moves it: a test holds the disk up
    // there.
    std::function<void()> onSpan;
    // Called with a file's path before it is opened to be read back, on the thread that
    // reads it: a test changes the copy on the disk there.
    std::function<void(const std::string& path)> onReadBack;
    // Called with the path a new file is about to be named at (linkUnnamed, placeNew): a
    // test makes another program's file there.
    std::function<void(const std::string& path)> beforeNaming;
    // Called with the path a rename is about to replace, and with a lock file's path before
    // lockFile takes the lock: a test looks at what holds then, or has another writer go first.
    std::function<void(const std::string& path)> beforeRenaming;
    std::function<void(const std::string& path)> beforeLocking;
    // The same with the path of the file read: a test holds one file's spans up until
    // others have moved, so that files complete out of the order they were started in.
    std::function<void(const std::string& sourcePath)> onSpanFrom;

    char separator() const override { return inner_.separator(); }
    FileStatus status(const std::string& path, std::error_code& error) override;
    std::unique_ptr<Folder> openFolder(const std::string& path, std::error_code& error) override;
    bool makeFolder(const std::string& path, std::error_code& error) override;
    std::unique_ptr<Reader> openRead(const std::string& path, std::error_code& error) override;
    std::unique_ptr<Writer> openAppend(const std::string& path, Links links, std::error_code& error) override;
    std::unique_ptr<Writer> createTruncate(const std::string& path, Links links, std::error_code& error) override;
    SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error) override;
    std::string resolveLink(const std::string& path) override { return inner_.resolveLink(path); }
    bool flush(const std::string& path, std::error_code& error) override;
    std::unique_ptr<FileLock> lockFile(const std::string& path, LockWait wait, std::error_code& error) override;
    std::int64_t unwrittenBytes() override { return unwritten; }

private:
    friend class FaultyFolder;
    // Whether the rule makes the call on `path` fail; it then sets `error`.
    bool fail(const Rule& rule, const std::string& path, std::error_code& error) const;
    std::unique_ptr<Reader> wrap(std::unique_ptr<Reader> reader, std::string path);
    std::unique_ptr<Writer> wrap(std::unique_ptr<Writer> writer);
    std::unique_ptr<Listing> wrap(std::unique_ptr<Listing> listing);
    std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder, std::string path);

    FileSystem& inner_;
    std::mutex spanCounts_;
};

}  // namespace nimbra::os
