#include "cli/SavedSettings.h"

#include "core/common/CopySettings.h"
#include "core/settings/AppSettings.h"
#include "core/settings/SettingsFolders.h"
#include "core/texts/Texts.h"
#include "os/FileSystem.h"

namespace nimbra::cli {

bool loadSavedSettings(os::FileSystem& fs, CopySettings& settings, std::string& error)
{
    SettingsPaths paths = currentSettingsPaths(fs.separator(), kGuiProgramName);
    if (paths.settingsFile.empty()) {
        error = texts::text(texts::Id::CliSettingsNotFound);
        return false;
    }
    AppSettings saved(fs, paths.settingsFile);
    if (saved.file().unreadable()) {
        error = texts::format(texts::Id::CliSettingsUnreadable, {paths.settingsFile});
        return false;
    }
    saved.loadCopySettings(settings);
    return true;
}

}  // namespace nimbra::cli
