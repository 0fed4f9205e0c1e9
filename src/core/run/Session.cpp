/*
 * Sets up a session's members over one file system, owned or borrowed, through one shared
 * constructor.
 */
#include "core/run/Session.h"

#include "os/FileSystem.h"

namespace nimbra {

Session::Session(std::unique_ptr<os::FileSystem> fs, os::Clock& clock, std::string logFolder)
    : Session(*fs, clock, std::move(logFolder))
{
    // Only ownership moves; the object stays put, so fs_ remains valid.
    ownFileSystem_ = std::move(fs);
}

// settingsPaths_ must stay declared before savedSettings_, whose initializer reads it.
Session::Session(os::FileSystem& fs, os::Clock& clock, std::string logFolder)
    : fs_(fs), clock_(clock), logFolder_(std::move(logFolder)),
      settingsPaths_(currentSettingsPaths(fs.separator(), kGuiProgramName)),
      savedSettings_(fs, settingsPaths_.settingsFile),
      destinationRecords_(fs, currentDestinationRecordsPath(fs.separator()))
{
}

}  // namespace nimbra
