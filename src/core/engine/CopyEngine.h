#pragma once

#include "core/common/FileDate.h"
#include "core/engine/EntryResult.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nimbra {

class CopySettings;
class UiPort;
struct RunState;
struct ConfirmQuestion;

namespace os {
class Clock;
}

// The three ways the engine reaches its optional gates and its log.
struct EngineHooks {
    std::function<bool(const std::string& sourcePath)> checkExtension;
    std::function<bool(const ConfirmQuestion& question)> confirmCopy;
    std::function<void(const std::string& line)> appendLogLine;
};

// One file handed to the transfer.
struct CopyRequest {
    std::string sourcePath;
    std::string destinationPath;
    std::int64_t sourceSize = 0;
    FileDate sourceDate;
    // The time the copy receives: the source date's moment, or the source's own time
    // when it lies outside the FileDate window.
    std::int64_t copyModified = 0;
    std::int64_t destinationSize = 0;
    FileDate destinationDate;  // 0 when the destination file does not exist
    // A read-only destination file, or a folder of that name: it cannot be replaced.
    bool destinationBlocked = false;
    // Some file has the destination's name, even one whose date counts as no file.
    bool destinationPresent = false;
};

// Walks a source folder, decides every entry and copies what qualifies.
class CopyEngine {
public:
    static constexpr std::int64_t kBlockSize = 8192;
    // Bytes moved at once; progress is still accounted block by block.
    static constexpr std::int64_t kSpanBlocks = 128;

    CopyEngine(CopySettings& settings, RunState& state, os::FileSystem& fs, os::Clock& clock, UiPort& ui,
               EngineHooks hooks);

    // Walks one job's folder pair. The destination folder itself is never walked as
    // source, and no folder is entered twice on one path.
    std::int32_t SearchFolder(const std::string& source, const std::string& destination);
    EntryResult CopyOneFile(const CopyRequest& request);

    // Whether this engine created any file since it was made (the run then flushes).
    bool wroteAnything() const { return wroteAnything_; }
    // Decides and logs as usual but copies nothing; what would be copied is counted.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }

private:
    std::int32_t walk(std::string source, std::string destination);
    EntryResult CheckEntry(const std::string& sourceFolder, const std::string& destinationFolder,
                           const os::ListedEntry& entry);
    EntryResult checkFolderEntry(const std::string& name, const os::FileStatus& source,
                                 const std::string& destinationPath);
    std::string logLine(const CopyRequest& request, bool destinationExisted) const;
    bool passesDateFilter(FileDate sourceDate);
    EntryResult transfer(const CopyRequest& request);
    std::string temporaryNameFor(const std::string& destinationPath);
    void showSearchCount();
    struct Staging {
        std::unique_ptr<os::Writer> writer;
        std::string temporary;  // empty for a file without a name
    };
    enum class Moved { Complete, ReadFailed, WriteFailed, Aborted };
    Staging stage(const std::string& target, bool replacing);
    bool publish(Staging& staging, const std::string& target, bool replacing, std::int64_t modified);
    void discard(Staging& staging);
    Moved moveBytes(os::Reader& reader, os::Writer& writer, std::int64_t sourceSize);
    EntryResult unreadableSource();
    EntryResult destinationFull();
    void ensureDestinationFolder(const std::string& folder);

    CopySettings& settings_;
    RunState& state_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    UiPort& ui_;
    EngineHooks hooks_;
    char sep_;
    std::vector<os::FileId> walkPath_;
    os::FileId destinationRoot_;
    bool destinationRootKnown_ = false;
    std::string ensuredFolder_;
    bool wroteAnything_ = false;
    bool dryRun_ = false;
    std::uint64_t temporaryCounter_ = 0;
};

inline constexpr const char* kDiskFullText = "書き込み先のディスクがいっぱいです。";

// The date filter's day, "Y/M/D" as typed; raises "'…' は日付ではありません" when it is no day.
FileDate parseFilterDay(const std::string& text);

}  // namespace nimbra
