/*
 * Fills the session's settings from the saved ones, or returns false with a message when there is
 * no settings file or it cannot be read.
 */
#include "cli/SavedSettings.h"

#include "core/run/Session.h"
#include "core/texts/Texts.h"

namespace nimbra::cli {

bool loadSavedSettings(Session& session, std::string& error)
{
    const std::string& file = session.settingsPaths().settingsFile;
    if (file.empty()) {
        error = texts::text(texts::Id::CliSettingsNotFound);
        return false;
    }
    AppSettings& saved = session.savedSettings();
    if (saved.file().unreadable()) {
        error = texts::format(texts::Id::CliSettingsUnreadable, {file});
        return false;
    }
    // Comes after both checks, so a failure leaves the session's settings untouched.
    saved.loadCopySettings(session.settings());
    return true;
}

}  // namespace nimbra::cli
