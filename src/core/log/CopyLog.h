#pragma once

#include <memory>
#include <string>

namespace nimbra {

class CopySettings;
class UiPort;

namespace os {
class Clock;
class FileSystem;
class Writer;
}  // namespace os

// The copy log: every line goes to the log window and, while LogFileCreate is on,
// to the job's log file.
class CopyLog {
public:
    // logFolder: where the dated log files go (with or without a trailing separator).
    CopyLog(CopySettings& settings, os::FileSystem& fs, os::Clock& clock, UiPort& ui, std::string logFolder);
    ~CopyLog();

    // Opens the job's log file: the named file when LogFileNameSet gives a name
    // (appended to), else "NB" + yyyyMMdd + HHmmss + ".Log" in the log folder. A second
    // job in the same second appends to the first job's file. Raises PlatformError.
    void openCopyLog();
    void appendLogLine(const std::string& line, const std::string& shown);
    // Raises PlatformError when the file cannot be written out.
    void closeCopyLog();
    bool isOpen() const { return file_ != nullptr; }
    // Path of the file opened last; empty before the first.
    const std::string& lastPath() const { return lastPath_; }

private:
    std::string datedPath();

    CopySettings& settings_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    UiPort& ui_;
    std::string folder_;
    std::unique_ptr<os::Writer> file_;
    std::string lastPath_;
    std::string lastDatedPath_;
};

}  // namespace nimbra
