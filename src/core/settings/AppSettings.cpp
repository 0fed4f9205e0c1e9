/*
 * Moves the program's settings between the settings file and the models that hold them at run
 * time. CopySettings is filled in three steps, main switches, folder history and options, and
 * saveAtExit writes the same groups back. The main switches and the options each have one key
 * table that both directions walk, so an added entry is loaded and saved alike. A reload fills a
 * second CopySettings and copies the values over, so the start-up handling of enabled controls
 * stays off the live model. The companion's settings and the start-up position have their own
 * pairs of methods.
 */
#include "core/settings/AppSettings.h"

#include "core/common/CopySettings.h"
#include "core/common/Text.h"

#include <vector>

namespace nimbra {
namespace {

constexpr const char* kSelection = "Selection";
constexpr const char* kMediaDrive = "MediaDrive";
constexpr const char* kMainWindowPositionSection = "MainFormPos";
constexpr const char* kOption = "Option";
constexpr const char* kSourceDir = "SourceDir";
constexpr const char* kDestDir = "DestDir";
constexpr const char* kCompanion = "Companion";
// Bounds both directions: keys above "10" are neither read into the lists nor written from them.
constexpr int kHistoryKeys = 10;

// The numbered keys: "01" to "10".
std::string twoDigits(int number) { return zeroPadded(number, 2); }

struct SwitchKey {
    Switch which;
    const char* key;
};

constexpr SwitchKey kMainSwitches[] = {
    {Switch::NewFileCopy, "NewFileCopy"}, {Switch::SubDirCopy, "SubDirCopy"}, {Switch::CreateSubDir, "CreateSubDir"},
    {Switch::CopyCheck, "CopyCheck"},     {Switch::OWCheck, "OWCheck"},
};

// One key of section Option: a switch or a text.
struct OptionKey {
    // Owned here, not a pointer as in SwitchKey, because the SetExt names are put together at run
    // time.
    std::string key;
    // Decides which of the two targets below is meant; the other one holds its enum's Count as a
    // filler.
    bool isSwitch;
    Switch which;
    TextField field;
    bool defaultOn;
};

// TextField::Count fills the unused target. loadOptions compares field with SetDateD for switches
// too, and the filler keeps that from matching.
OptionKey switchKey(const char* key, Switch which, bool defaultOn)
{
    return {key, true, which, TextField::Count, defaultOn};
}
OptionKey textKey(std::string key, TextField field) { return {std::move(key), false, Switch::Count, field, false}; }

// In the order the options dialog loads them and the exit writes them.
const std::vector<OptionKey>& optionKeys()
{
    static const std::vector<OptionKey> keys = [] {
        // SetDateCheck has to stand before SetDateD: loadOptions enables or disables the date
        // boxes when it reaches SetDateD and takes the state of the switch at that moment.
        std::vector<OptionKey> k = {
            switchKey("LogFileCreate", Switch::LogFileCreate, false),
            switchKey("LogFileNameSet", Switch::LogFileNameSet, false),
            textKey("LogFileName", TextField::LogFileName),
            switchKey("ScriptFileLoad", Switch::ScriptFileLoad, false),
            textKey("ScriptFileName", TextField::ScriptFileName),
            switchKey("SetDateCheck", Switch::SetDateCheck, false),
            textKey("SetDateY", TextField::SetDateY),
            textKey("SetDateM", TextField::SetDateM),
            textKey("SetDateD", TextField::SetDateD),
            switchKey("ExtCheck", Switch::ExtCheck, false),
            switchKey("Copied", Switch::Copied, true),
        };
        // Keys count from one and the model's fields from zero, so i = 0 pairs "SetExt01" with
        // extensionField(0).
        for (int i = 0; i < kExtensionCount; ++i)
            k.push_back(textKey("SetExt" + twoDigits(i + 1), extensionField(i)));
        k.push_back(switchKey("KeepVersions", Switch::KeepVersions, false));
        k.push_back(textKey("VersionDays", TextField::VersionDays));
        k.push_back(switchKey("KeepGoing", Switch::KeepGoing, false));
        k.push_back(switchKey("Verify", Switch::Verify, false));
        return k;
    }();
    return keys;
}

}  // namespace

AppSettings::AppSettings(os::FileSystem& fs, std::string settingsFile) : file_(fs, std::move(settingsFile)) {}

void AppSettings::loadMainSwitches(CopySettings& settings)
{
    for (const auto& s : kMainSwitches)
        settings.set(s.which, file_.readSwitch(kSelection, s.key, true));
    settings.updateOptionControls();
}

std::string AppSettings::readMediaDrive() { return file_.iniReadString(kMediaDrive, "Drive", "0"); }

MainWindowPosition AppSettings::readMainWindowPosition()
{
    // Each member is its own fallback: an absent key keeps the struct's initial value, so a file
    // without "Width" gives 430.
    MainWindowPosition pos;
    pos.code = file_.iniReadInteger(kMainWindowPositionSection, "Pos", pos.code);
    pos.top = file_.iniReadInteger(kMainWindowPositionSection, "Top", pos.top);
    pos.left = file_.iniReadInteger(kMainWindowPositionSection, "Left", pos.left);
    pos.width = file_.iniReadInteger(kMainWindowPositionSection, "Width", pos.width);
    pos.height = file_.iniReadInteger(kMainWindowPositionSection, "Height", pos.height);
    return pos;
}

// The box text is key "01" even when that is empty, while the lists leave empty values out. With
// "01" empty and "02" set to /a, the source box is blank and the source list is just /a.
void AppSettings::loadFolderHistory(CopySettings& settings)
{
    settings.setText(TextField::SourceFolder, file_.iniReadString(kSourceDir, twoDigits(1), ""));
    settings.setText(TextField::DestFolder, file_.iniReadString(kDestDir, twoDigits(1), ""));
    std::vector<std::string> sources, destinations;
    for (int n = 1; n <= kHistoryKeys; ++n) {
        if (auto source = file_.iniReadString(kSourceDir, twoDigits(n), ""); !source.empty())
            sources.push_back(source);
        if (auto destination = file_.iniReadString(kDestDir, twoDigits(n), ""); !destination.empty())
            destinations.push_back(destination);
    }
    settings.setHistory(History::Source, std::move(sources));
    settings.setHistory(History::Destination, std::move(destinations));
}

void AppSettings::loadOptions(CopySettings& settings)
{
    settings.setEnabled(Control::ExtGroup, false);
    for (const auto& option : optionKeys()) {
        if (option.isSwitch)
            settings.set(option.which, file_.readSwitch(kOption, option.key, option.defaultOn));
        else
            settings.setText(option.field, file_.iniReadString(kOption, option.key, ""));
        // The date boxes follow their check box as loaded, whatever script mode did.
        if (option.field == TextField::SetDateD)
            settings.setEnabled(Control::DateEdits, settings.on(Switch::SetDateCheck));
    }
    // Written by hand only, so the file as the exit writes it is unchanged without it.
    settings.setText(TextField::RemoteWorkers, file_.iniReadString(kOption, "RemoteWorkers", ""));
}

// The options come last, so the control states they leave behind are not recomputed by the
// updateOptionControls call that ends loadMainSwitches.
void AppSettings::loadCopySettings(CopySettings& settings)
{
    loadMainSwitches(settings);
    loadFolderHistory(settings);
    loadOptions(settings);
}

void AppSettings::reloadCopySettings(CopySettings& settings)
{
    // Defaults in place of every value would undo the person's settings.
    if (file_.unreadable())
        return;
    // A scratch model takes the load with its control updates and is dropped at the end. A switch
    // or text that the load does not touch arrives in settings with the value a newly constructed
    // CopySettings gives it.
    CopySettings stored;
    loadCopySettings(stored);
    for (int s = 0; s < static_cast<int>(Switch::Count); ++s)
        settings.set(static_cast<Switch>(s), stored.on(static_cast<Switch>(s)));
    // Texts follow the switches, so a text changed by a switch's handler still ends up as stored.
    for (int f = 0; f < static_cast<int>(TextField::Count); ++f)
        // The label tells what the window shows, not what was stored.
        if (static_cast<TextField>(f) != TextField::MainLabel)
            settings.setText(static_cast<TextField>(f), stored.text(static_cast<TextField>(f)));
    for (History h : {History::Source, History::Destination})
        settings.setHistory(h, stored.history(h));
}

std::int32_t AppSettings::readStartupPosition() { return file_.iniReadInteger(kMainWindowPositionSection, "Pos", 0); }

void AppSettings::writeStartupPosition(std::int32_t code)
{
    file_.iniWriteInteger(kMainWindowPositionSection, "Pos", code);
}

CompanionSettings AppSettings::readCompanionSettings()
{
    const CompanionSettings defaults;
    CompanionSettings companion;
    companion.startWithDesktop = file_.readSwitch(kCompanion, "StartWithDesktop", defaults.startWithDesktop);
    const std::int32_t kind = file_.iniReadInteger(kCompanion, "ScheduleKind", 0);
    // The range check comes before the cast, so only a named enumerator can result; a stored 3 or
    // -1 gives Off.
    companion.scheduleKind = kind >= 0 && kind <= 2 ? static_cast<ScheduleKind>(kind) : defaults.scheduleKind;
    companion.scheduleTime = file_.iniReadString(kCompanion, "ScheduleTime", defaults.scheduleTime);
    const std::int32_t hours = file_.iniReadInteger(kCompanion, "ScheduleHours", defaults.scheduleHours);
    // Zero hours is no usable interval, so 0 and -5 both read as 24. ReminderDays differs: 0 is a
    // real value there, and only negative numbers fall back to 7.
    companion.scheduleHours = hours > 0 ? hours : defaults.scheduleHours;
    const std::int32_t days = file_.iniReadInteger(kCompanion, "ReminderDays", defaults.reminderDays);
    companion.reminderDays = days >= 0 ? days : defaults.reminderDays;
    companion.runWhenDiskArrives = file_.readSwitch(kCompanion, "RunWhenDiskArrives", defaults.runWhenDiskArrives);
    companion.ejectAfterDiskRun = file_.readSwitch(kCompanion, "EjectAfterDiskRun", defaults.ejectAfterDiskRun);
    return companion;
}

void AppSettings::writeCompanionSettings(const CompanionSettings& companion)
{
    file_.writeSwitch(kCompanion, "StartWithDesktop", companion.startWithDesktop);
    file_.iniWriteInteger(kCompanion, "ScheduleKind", static_cast<std::int32_t>(companion.scheduleKind));
    file_.iniWriteString(kCompanion, "ScheduleTime", companion.scheduleTime);
    file_.iniWriteInteger(kCompanion, "ScheduleHours", companion.scheduleHours);
    file_.iniWriteInteger(kCompanion, "ReminderDays", companion.reminderDays);
    file_.writeSwitch(kCompanion, "RunWhenDiskArrives", companion.runWhenDiskArrives);
    file_.writeSwitch(kCompanion, "EjectAfterDiskRun", companion.ejectAfterDiskRun);
}

// The groups go out one after another, not as one unit: if saveOptions raises, the switches and
// the drive are already new in the file while the histories and bounds are still the old ones.
void AppSettings::saveAtExit(const CopySettings& settings, const std::string& drive, const WindowBounds& bounds)
{
    saveMainSwitches(settings);
    file_.iniWriteString(kMediaDrive, "Drive", drive);
    saveOptions(settings);
    saveFolderHistory(settings);
    saveBounds(bounds);
}

void AppSettings::saveMainSwitches(const CopySettings& settings)
{
    // The checked states as they stand, whether or not the switch is available.
    for (const auto& s : kMainSwitches)
        file_.writeSwitch(kSelection, s.key, settings.on(s.which));
}

void AppSettings::saveOptions(const CopySettings& settings)
{
    for (const auto& option : optionKeys()) {
        if (option.isSwitch)
            file_.writeSwitch(kOption, option.key, settings.on(option.which));
        else
            file_.iniWriteString(kOption, option.key, settings.text(option.field));
    }
}

void AppSettings::saveFolderHistory(const CopySettings& settings)
{
    const auto& sources = settings.history(History::Source);
    const auto& destinations = settings.history(History::Destination);
    // One index serves both lists, each with its own length check. With 12 sources and 3
    // destinations this writes source keys "01" to "10" and destination keys "01" to "03"; sources
    // 11 and 12 are not stored.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kHistoryKeys); ++i) {
        if (i < sources.size())
            file_.iniWriteString(kSourceDir, twoDigits(static_cast<int>(i) + 1), sources[i]);
        if (i < destinations.size())
            file_.iniWriteString(kDestDir, twoDigits(static_cast<int>(i) + 1), destinations[i]);
    }
}

// Leaves "Pos" in the same section alone: writeStartupPosition sets that one, and the exit must
// not overwrite the choice made in its dialog.
void AppSettings::saveBounds(const WindowBounds& bounds)
{
    file_.iniWriteInteger(kMainWindowPositionSection, "Top", bounds.top);
    file_.iniWriteInteger(kMainWindowPositionSection, "Left", bounds.left);
    file_.iniWriteInteger(kMainWindowPositionSection, "Width", bounds.width);
    file_.iniWriteInteger(kMainWindowPositionSection, "Height", bounds.height);
}

}  // namespace nimbra
