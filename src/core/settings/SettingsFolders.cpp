/*
 * Works out where the program keeps its settings and makes sure that folder exists.
 * currentSettingsPaths fetches the program's folder and the user's settings folder and hands them
 * to makeSettingsPaths, which only joins strings. The resulting SettingsPaths goes to
 * prepareSettingsFolder; when that returns false, reportSettingsFolderFailure tells the person. No
 * state is kept between the calls.
 */
#include "core/settings/SettingsFolders.h"

#include "core/common/Folders.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/texts/Texts.h"
#include "os/Paths.h"

namespace nimbra {
namespace {

// Drops the extension by its length and adds ".ini", so the extension has to come back with its
// dot. With ".exe", "nimbra.exe" is cut from 10 characters to 6 and gives "nimbra.ini"; with an
// empty extension, as for "nimbra", nothing is cut and the result is again "nimbra.ini".
std::string iniNameOf(const std::string& programName, char separator)
{
    std::string extension = extensionOf(programName, separator);
    return programName.substr(0, programName.size() - extension.size()) + ".ini";
}

}  // namespace

// An empty result is not an error here: makeSettingsPaths takes it as the sign to fall back to the
// program folder.
std::string getUserDataPath() { return os::userConfigFolder(); }

SettingsPaths makeSettingsPaths(char separator, const std::string& programFolder, const std::string& userDataPath,
                                const std::string& programName)
{
    SettingsPaths paths;
    paths.programFolder = withTrailing(programFolder, separator);
    // The subfolder name is fixed and does not follow programName, so programs of different names
    // share the folder and differ only in their ".ini" file. With '/' as separator, "/cfg" gives
    // "/cfg/Nimbra/". The fallback reuses programFolder, which must therefore be set first.
    paths.settingsFolder =
        userDataPath.empty() ? paths.programFolder : withTrailing(userDataPath, separator) + "Nimbra" + separator;
    // The folder already ends with the separator, so the file name is appended directly.
    paths.settingsFile = paths.settingsFolder + iniNameOf(programName, separator);
    return paths;
}

SettingsPaths currentSettingsPaths(char separator, const std::string& programName)
{
    return makeSettingsPaths(separator, os::executableFolder(), getUserDataPath(), programName);
}

bool prepareSettingsFolder(os::FileSystem& fs, const SettingsPaths& paths)
{
    // Only CouldNotCreate counts as failure; every other result, such as a folder that was there
    // before, lets the start-up go on.
    return ensureFolder(fs, paths.settingsFolder) != EnsureFolderResult::CouldNotCreate;
}

// The message takes no arguments; formOf gives it an error box with a single OK button and the
// default sound.
void reportSettingsFolderFailure(UiPort& ui) { ui.notify({texts::Id::SettingsFolderFailed}); }

}  // namespace nimbra
