#pragma once

#include "core/common/Worker.h"
#include "core/engine/ContentHash.h"
#include "core/engine/CopyEngine.h"
#include "os/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

namespace nimbra {

class CopySettings;
class StagingFolders;

// How many files move at once to a remote destination: 1 to 64 as typed, digits only;
// nothing for any other text.
std::optional<int> readRemoteWorkers(const std::string& text);
// The settings' number, 8 where they hold none (or none that reads).
int remoteWorkers(const CopySettings& settings);

// Whether the open source file changed while it was copied: its name may lead to another
// file by now, so the open file is asked.
bool changedWhileCopied(const os::FileStatus& before, const os::FileStatus& after);

// Gives up a file written under a temporary name: its writer is discarded and let go of on
// the worker (closing it frees what it held, which may wait for the disk), and the name is
// removed. Whatever stops a removal, the leftover has its own name: the next run removes it.
void discardUnnamed(Worker& worker, std::unique_ptr<os::Writer> writer, os::Folder& folder,
                    const std::string& temporary);

// A new file whose bytes move on the worker's pool while the walk goes on. What the task
// is given is set before it starts; what it leaves is read once it has ended.
struct AheadFile {
    enum class Outcome { Ready, ReadFailed, WriteFailed, Stopped };

    // Given: where it is named, from what, the date it carries until its checkpoint, and
    // its own, which a file whose data goes to the medium before it is named takes at once;
    // where a slot of staging folders is given, it is written there and renamed across.
    std::shared_ptr<os::Folder> folder;
    std::shared_ptr<StagingFolders> staging;
    std::size_t slot = 0;
    std::unique_ptr<os::Reader> reader;
    std::uint32_t permissions = 0644;
    std::int64_t provisionalTime = 0;
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
    bool syncs = false;  // its data goes to the medium before it is named
    // Of what the reader reads, where the copy is read back after its checkpoint.
    std::shared_ptr<ContentHash> hash;

    // Left: Ready is a closed file complete under its temporary name, its data on the
    // medium, with its closed writer; a failed one may leave an open writer, and a
    // temporary name to remove, in `written` (a staging folder, or `folder`).
    Outcome outcome = Outcome::Stopped;
    std::unique_ptr<os::Writer> writer;
    std::shared_ptr<os::Folder> written;
    std::string temporary;
    os::FileId id;
    std::int64_t bytes = 0;
    bool sourceChanged = false;
    bool dated = false;  // carries its own date
    std::error_code error;
};

// One file in the window of CopiesAhead, with what its retirement tells.
struct InFlightCopy {
    CopyRequest request;  // its folder pointers are not used once handed on
    std::string sourceFolder;
    std::string destinationFolder;
    std::uint64_t device = 0;  // of the destination folder, for its checkpoint
    std::shared_ptr<AheadFile> file;
    std::shared_ptr<Worker::Task> task;
};

// The reorder window of the files moved ahead: each is handed on as the walk decides it,
// its bytes move on the first free thread of the worker's pool, and the walk retires the
// files in the order it handed them on, so that every name given, every log line, every
// count and every failure told comes in walk order on the interface thread. A task does
// everything up to the name (staging under a temporary name, the bytes, the provisional
// date, the flush of a remote file, the close); the name itself is given when the file is
// retired, so a stop or a failure before it leaves no later file named.
//
// Only new files of one span go ahead: a replaced file (its old version kept, its old
// name given up) and a file that needs a question are copied in walk order as before.
//
// Threads: made and asked on the interface thread; each file's task runs on the worker's
// pool and touches only its own AheadFile, the destination folder or its staging folder
// (createNew), the staging folders (StagingFolders::folderFor) and the file system's copySpan.
class CopiesAhead {
public:
    CopiesAhead(Worker& worker, os::FileSystem& fs);
    // Stops and discards whatever is still in the window (a walk ended by an exception).
    ~CopiesAhead();
    CopiesAhead(const CopiesAhead&) = delete;
    CopiesAhead& operator=(const CopiesAhead&) = delete;

    // Files in the window at most, for `threads` threads: twice as many, so that a thread
    // finds the next file queued when it ends one.
    void setWidth(std::size_t threads) { capacity_ = 2 * threads; }
    // Hands a file on; its task starts at once when a thread is free.
    void hand(InFlightCopy file);
    bool empty() const { return window_.empty(); }
    bool full() const { return window_.size() >= capacity_; }
    // Whether the oldest file's task has ended.
    bool headEnded() const;
    // Waits, the front end answering, until the oldest file's task has ended; false on `stop`.
    bool waitForHead(UiPort& ui, std::stop_token stop);
    // The oldest file, once its task has ended.
    InFlightCopy takeHead();
    // Stops every task of the window and waits for them to end (each within one call);
    // the files, oldest first, to be discarded.
    std::deque<InFlightCopy> abandon();
    // Removes what a file left (its temporary name, its writer); the old files are untouched.
    void discard(AheadFile& file);
    // A file Ready in a staging folder that cannot be renamed into its own folder (another
    // mount) is written once more, from its staged copy, under a temporary name in its own
    // folder, and Ready there; false with the reason in `error`, what it left to discard.
    bool restageInOwnFolder(AheadFile& file, std::error_code& error);

private:
    static void move(os::FileSystem& fs, AheadFile& file, std::stop_token stop);
    static AheadFile::Outcome writeTemporary(os::FileSystem& fs, os::Reader& reader, const os::FileStatus* before,
                                             AheadFile& file, const std::stop_token& stop);

    Worker& worker_;
    os::FileSystem& fs_;
    std::size_t capacity_ = 2;
    std::deque<InFlightCopy> window_;
};

}  // namespace nimbra
