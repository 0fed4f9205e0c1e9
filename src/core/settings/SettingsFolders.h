#pragma once

#include "core/common/Folders.h"

#include <string>

namespace nimbra {

class UiPort;

namespace os {
class FileSystem;
}

// The GUI's program name; the command line asks for this one to share the GUI's settings.
inline constexpr const char* kGuiProgramName = "nimbra";

// The per-user folder for settings ($XDG_CONFIG_HOME, or ~/.config); empty when it
// cannot be had.
std::string getUserDataPath();

// The folders fixed at start-up, each ending with the separator, and the settings file.
struct SettingsPaths {
    std::string programFolder;
    std::string settingsFolder;
    std::string settingsFile;
};

// SettingsFolder is <userDataPath>/Nimbra/, or the program folder when userDataPath is
// empty; the file is named after the program with its extension replaced by ".ini".
SettingsPaths makeSettingsPaths(char separator, const std::string& programFolder, const std::string& userDataPath,
                                const std::string& programName);
// The same for the running program's folder and the current user.
SettingsPaths currentSettingsPaths(char separator, const std::string& programName);

// Whether the settings folder exists or could be made.
bool prepareSettingsFolder(os::FileSystem& fs, const SettingsPaths& paths);
// What the start-up shows when the settings folder cannot be made: the default sound,
// then the error box. The caller then ends the program without writing settings.
void reportSettingsFolderFailure(UiPort& ui);

}  // namespace nimbra
