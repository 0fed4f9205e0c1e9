#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace nimbra {

enum class Switch {
    NewFileCopy,
    SubDirCopy,
    CreateSubDir,
    CopyCheck,
    OWCheck,
    LogFileCreate,
    LogFileNameSet,
    ScriptFileLoad,
    SetDateCheck,
    ExtCheck,
    Copied,        // true: the listed extensions are copied; false: they are left out
    KeepVersions,  // a file a copy replaces is kept in the destination's versions folder
    KeepGoing,     // a file that fails is told and the walk goes on
    Verify,        // each copy is read back from its medium and compared with its source
    Count
};

enum class TextField {
    SourceFolder,
    DestFolder,
    LogFileName,
    ScriptFileName,
    SetDateY,
    SetDateM,
    SetDateD,
    SetExt01,  // SetExt01 .. SetExt10 follow in order
    SetExt10 = SetExt01 + 9,
    MainLabel,
    VersionDays,  // kept versions older than this many days are removed; empty: kept for good
    // Files moved at once on a remote destination (1 to 64); empty or no number: 8.
    RemoteWorkers,
    Count
};

// Controls whose enabled state the settings' handlers decide.
enum class Control {
    SourceBox,
    DestBox,
    NewFile,
    SubFolder,
    CreateFolder,  // the availability of CreateSubDir
    CopyCheck,
    OWCheck,
    StopButton,
    MainPanel,
    ScriptFile,  // the script file name box and its browse button
    LogCheck,
    LogNameCheck,
    LogPath,
    LogBrowse,
    DateCheck,
    DateEdits,
    ExtCheck,
    ExtGroup,
    Count
};

enum class History { Source, Destination };

inline constexpr int kExtensionCount = 10;
inline TextField extensionField(int index)
{
    return static_cast<TextField>(static_cast<int>(TextField::SetExt01) + index);
}

// Which piece of the settings changed, for views that mirror them.
struct SettingsChange {
    enum class Kind { Switch, Text, Enabled, History } kind;
    int index;
};

// The copy settings, as one model that the windows mirror both ways. A change of
// state of a switch runs its handler whoever makes it; setting the state it already
// has runs nothing.
class CopySettings {
public:
    CopySettings();

    bool on(Switch s) const { return switches_[index(s)]; }
    void set(Switch s, bool value);

    const std::string& text(TextField f) const { return texts_[index(f)]; }
    void setText(TextField f, const std::string& value);

    bool enabled(Control c) const { return enabled_[index(c)]; }
    void setEnabled(Control c, bool value);

    const std::vector<std::string>& history(History h) const { return histories_[index(h)]; }
    void setHistory(History h, std::vector<std::string> items);

    // CreateSubDir counts while it is checked and the two switches it serves are on, the
    // rule that enables its box. The box's enabled flag itself is not asked: the script
    // lock-out clears it to keep the person's hands off the box, and only a change of one
    // of the two switches sets it again, so a script line's own CreateSubDir would count
    // or not depending on which of its switches happened to change.
    bool createSubDirInEffect() const
    {
        return on(Switch::CreateSubDir) && on(Switch::NewFileCopy) && on(Switch::SubDirCopy);
    }

    // The dependent-control rule of the main window's switches.
    void updateOptionControls();
    // The script lock-out of the main window's controls.
    void setMainControlsEnabled(bool value);
    // Enables or disables the options of the log, date and extension filters.
    void setParmEO(bool value);

    using Listener = std::function<void(const SettingsChange&)>;
    // Returns a ticket for unsubscribe.
    int subscribe(Listener listener);
    void unsubscribe(int ticket);

private:
    template <class E>
    static constexpr std::size_t index(E e)
    {
        return static_cast<std::size_t>(e);
    }
    void runHandler(Switch s);
    void notify(SettingsChange::Kind kind, int which);

    std::array<bool, static_cast<std::size_t>(Switch::Count)> switches_{};
    std::array<std::string, static_cast<std::size_t>(TextField::Count)> texts_;
    std::array<bool, static_cast<std::size_t>(Control::Count)> enabled_{};
    std::array<std::vector<std::string>, 2> histories_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextTicket_ = 0;
};

}  // namespace nimbra
