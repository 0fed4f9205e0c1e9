#pragma once

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"
#include "core/common/Worker.h"
#include "core/settings/AppSettings.h"
#include "core/settings/DestinationRecords.h"
#include "core/settings/SettingsFolders.h"

#include <memory>
#include <string>

namespace nimbra {

namespace os {
class Clock;
class FileSystem;
}  // namespace os

// What one start of the program works with. A front end's main makes it once and hands
// it to its window or terminal and to the copy run, so that they all work on the same
// file system, clock, settings model and run state, and save to the same settings file.
// It also owns the one worker that does the work off the interface thread; the worker
// ends before the file system and the clock its tasks use go.
class Session {
public:
    // `logFolder` takes the dated log files.
    Session(std::unique_ptr<os::FileSystem> fs, os::Clock& clock, std::string logFolder);
    // Over a file system that the caller keeps alive longer (a test's fault injection).
    // The clock, too, must outlive the session.
    Session(os::FileSystem& fs, os::Clock& clock, std::string logFolder);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    os::FileSystem& fileSystem() const { return fs_; }
    os::Clock& clock() const { return clock_; }
    CopySettings& settings() { return settings_; }
    RunState& state() { return state_; }
    Worker& worker() { return worker_; }
    const std::string& logFolder() const { return logFolder_; }

    // The window's settings file, which the command line reads too; nothing is read
    // from it before the first use.
    const SettingsPaths& settingsPaths() const { return settingsPaths_; }
    AppSettings& savedSettings() { return savedSettings_; }
    // What completed jobs left known of their destinations, shared with the other front end.
    DestinationRecords& destinationRecords() { return destinationRecords_; }

private:
    std::unique_ptr<os::FileSystem> ownFileSystem_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    CopySettings settings_;
    RunState state_;
    std::string logFolder_;
    SettingsPaths settingsPaths_;
    AppSettings savedSettings_;
    DestinationRecords destinationRecords_;
    // Last, so that it ends first: its destructor runs the tasks still queued, which may
    // use everything above.
    Worker worker_;
};

}  // namespace nimbra
