/*
 * Holds the settings in arrays indexed by enum value and announces changes to the subscribed
 * listeners. A setter stores the value before it notifies, so a listener that reads the model back
 * sees the new state. A switch also runs its handler, which goes through the same setters, so one
 * change can fan out into several notifications.
 */
#include "core/common/CopySettings.h"

#include "core/texts/Texts.h"

namespace nimbra {

CopySettings::CopySettings()
{
    enabled_.fill(true);
    enabled_[index(Control::StopButton)] = false;
    enabled_[index(Control::ScriptFile)] = false;
    enabled_[index(Control::ExtGroup)] = false;
    switches_[index(Switch::Copied)] = true;
    texts_[index(TextField::MainLabel)] = texts::text(texts::Id::MainLabelInitial);
}

void CopySettings::set(Switch s, bool value)
{
    // A view that writes back the value it was just told stops here, so mirroring both ways does
    // not loop.
    if (switches_[index(s)] == value)
        return;
    switches_[index(s)] = value;
    notify(SettingsChange::Kind::Switch, static_cast<int>(s));
    // Runs after the listeners: at the Switch notice the dependent controls still have their old
    // state, and their own notices follow.
    runHandler(s);
}

void CopySettings::setText(TextField f, const std::string& value)
{
    if (texts_[index(f)] == value)
        return;
    texts_[index(f)] = value;
    notify(SettingsChange::Kind::Text, static_cast<int>(f));
}

void CopySettings::setEnabled(Control c, bool value)
{
    if (enabled_[index(c)] == value)
        return;
    enabled_[index(c)] = value;
    notify(SettingsChange::Kind::Enabled, static_cast<int>(c));
}

void CopySettings::setHistory(History h, std::vector<std::string> items)
{
    // There is no comparison here, unlike in the other setters: an equal list is announced too.
    histories_[index(h)] = std::move(items);
    notify(SettingsChange::Kind::History, static_cast<int>(h));
}

void CopySettings::updateOptionControls()
{
    setEnabled(Control::CreateFolder, on(Switch::NewFileCopy) && on(Switch::SubDirCopy));
    setEnabled(Control::OWCheck, on(Switch::CopyCheck));
}

void CopySettings::setMainControlsEnabled(bool value)
{
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::SubFolder, Control::CreateFolder,
                      Control::CopyCheck, Control::OWCheck, Control::StopButton, Control::MainPanel})
        setEnabled(c, value);
}

void CopySettings::setParmEO(bool value)
{
    for (Control c : {Control::LogCheck, Control::LogNameCheck, Control::LogPath, Control::LogBrowse,
                      Control::DateCheck, Control::DateEdits, Control::ExtCheck, Control::ExtGroup})
        setEnabled(c, value);
}

void CopySettings::runHandler(Switch s)
{
    switch (s) {
    case Switch::NewFileCopy:
    case Switch::SubDirCopy: updateOptionControls(); break;
    case Switch::CopyCheck: setEnabled(Control::OWCheck, on(Switch::CopyCheck)); break;
    case Switch::ScriptFileLoad: {
        // Turning this on changes the label, enables ScriptFile, then disables the main and filter
        // controls; a control already in that state stays silent.
        bool script = on(Switch::ScriptFileLoad);
        setText(TextField::MainLabel, texts::text(script ? texts::Id::MainLabelScript : texts::Id::MainLabelFolders));
        setEnabled(Control::ScriptFile, script);
        setMainControlsEnabled(!script);
        setParmEO(!script);
        break;
    }
    case Switch::SetDateCheck: setEnabled(Control::DateEdits, on(Switch::SetDateCheck)); break;
    case Switch::ExtCheck: setEnabled(Control::ExtGroup, on(Switch::ExtCheck)); break;
    default: break;
    }
}

int CopySettings::subscribe(Listener listener)
{
    // Tickets count up from 1 and are not reused, so an old ticket cannot remove a later listener.
    listeners_.emplace_back(++nextTicket_, std::move(listener));
    return nextTicket_;
}

void CopySettings::unsubscribe(int ticket)
{
    std::erase_if(listeners_, [ticket](const auto& entry) { return entry.first == ticket; });
}

void CopySettings::notify(SettingsChange::Kind kind, int which)
{
    // A listener must not subscribe or unsubscribe from inside this call, as either changes the
    // vector being walked.
    for (auto& [ticket, listener] : listeners_)
        listener({kind, which});
}

}  // namespace nimbra
