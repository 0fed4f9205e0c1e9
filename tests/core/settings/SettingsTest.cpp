/*
 * Checks how AppSettings carries settings between the ini file and the CopySettings model, and how
 * the folders for settings and logs are chosen and made. A typical test stores ini text, loads a
 * fresh model from it, changes the model through its setters, saves it, and compares the file's
 * exact text or a second load. Loading also runs the rules that enable or disable dependent
 * controls, so both values and enabled flags are checked. Faults set on the shared file system
 * last until a test clears them.
 */
#include "core/texts/Texts.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/engine/CopiesAhead.h"
#include "core/settings/AppSettings.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFolders.h"
#include "os/Paths.h"
#include "support/FaultyFileSystem.h"

namespace nimbra::test {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : faulty(*native) { fs::create_directories(path.parent_path()); }

    void store(const std::string& content) { writeFile(path, content); }
    // Each call gives a new object on the same path, so what one saved reaches the next only
    // through the file.
    AppSettings open() { return AppSettings(faulty, nativeText(path)); }
    // A start as the windows make it: switches, histories, options.
    CopySettings start()
    {
        CopySettings settings;
        open().loadCopySettings(settings);
        return settings;
    }

    // Declared in order of need: path is built from tmp, and faulty is constructed on *native.
    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    os::FaultyFileSystem faulty;
    // The same place that currentSettingsPaths is expected to give for the program with the
    // window, as a test below compares.
    fs::path path = tmp.path() / "config/Nimbra/nimbra.ini";
    // The order is top, left, width, height: a save at exit writes Top=12, Left=-4, Width=470 and
    // Height=520.
    const WindowBounds bounds{12, -4, 470, 520};
};

// Turns literals into the vector of strings that histories and recorded events are compared with.
std::vector<std::string> list(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

// The companion beside the window reloads before it acts on the settings: what another
// process saved counts, switches that changed run their handlers, and the enabled flags of
// what stayed as it was stay as they were.
TEST_F(SettingsTest, ReloadTakesWhatAnotherProcessSaved)
{
    store("[Selection]\nCopyCheck=1\n[SourceDir]\n01=/a\n[DestDir]\n01=/b\n[Option]\nExtCheck=1\nSetExt01=.txt\n");
    CopySettings settings = start();
    // Set in the model alone and not in the file, so it survives only if the reload leaves this
    // label untouched.
    settings.setText(TextField::MainLabel, "shown");
    ASSERT_TRUE(settings.enabled(Control::ExtGroup));

    // Plays the other process: a separate object on the same file, working through native and so
    // unaffected by the fault armed later.
    IniFile other(*native, nativeText(path));
    other.writeSwitch("Selection", "CopyCheck", false);
    other.iniWriteString("DestDir", "01", "/c");
    other.iniWriteString("DestDir", "02", "/b");
    other.iniWriteString("Option", "SetExt01", ".doc");
    // Loads into the existing model, in contrast to start(), which makes a new one.
    open().reloadCopySettings(settings);
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/a");
    EXPECT_EQ(settings.text(TextField::DestFolder), "/c");
    EXPECT_EQ(settings.history(History::Destination), list({"/c", "/b"}));
    EXPECT_EQ(settings.text(TextField::SetExt01), ".doc");
    EXPECT_FALSE(settings.on(Switch::CopyCheck));
    // CopyCheck went from on to off, so its handler ran and disabled the dependent control.
    // ExtCheck stayed on, and its group stays enabled.
    EXPECT_FALSE(settings.enabled(Control::OWCheck));
    EXPECT_TRUE(settings.enabled(Control::ExtGroup));
    EXPECT_EQ(settings.text(TextField::MainLabel), "shown");

    // A file that cannot be read leaves the model as it is, not at the defaults.
    other.iniWriteString("DestDir", "01", "/d");
    faulty.faults.failOpenRead = [](const std::string&) { return true; };
    open().reloadCopySettings(settings);
    EXPECT_EQ(settings.text(TextField::DestFolder), "/c");
    // ExtCheck is off by default, so finding it on shows that the failed read did not load the
    // defaults.
    EXPECT_TRUE(settings.on(Switch::ExtCheck));
}

// Without a file, each value comes from the defaults, and loading must not create the file.
TEST_F(SettingsTest, NoFileGivesTheDefaults)
{
    CopySettings settings = start();
    for (Switch s : {Switch::NewFileCopy, Switch::SubDirCopy, Switch::CreateSubDir, Switch::CopyCheck, Switch::OWCheck,
                     Switch::Copied})
        EXPECT_TRUE(settings.on(s)) << static_cast<int>(s);
    for (Switch s : {Switch::LogFileCreate, Switch::LogFileNameSet, Switch::ScriptFileLoad, Switch::SetDateCheck,
                     Switch::ExtCheck})
        EXPECT_FALSE(settings.on(s)) << static_cast<int>(s);
    // Relies on MainLabel standing after the plain text fields in the enumeration. A field placed
    // behind it would not be covered by this loop.
    for (int f = 0; f < static_cast<int>(TextField::MainLabel); ++f)
        EXPECT_EQ(settings.text(static_cast<TextField>(f)), "") << f;
    EXPECT_EQ(settings.text(TextField::MainLabel), texts::text(texts::Id::MainLabelInitial));
    EXPECT_TRUE(settings.history(History::Source).empty());
    EXPECT_TRUE(settings.history(History::Destination).empty());
    EXPECT_FALSE(settings.enabled(Control::ExtGroup));
    EXPECT_FALSE(settings.enabled(Control::DateEdits));
    EXPECT_TRUE(settings.enabled(Control::CreateFolder));
    EXPECT_TRUE(settings.enabled(Control::OWCheck));
    EXPECT_TRUE(settings.enabled(Control::SourceBox));

    AppSettings app = open();
    MainWindowPosition pos = app.readMainWindowPosition();
    // Compared as one vector so that a mismatch prints all five numbers. Position and code default
    // to 0, the size to 430 by 500.
    EXPECT_EQ((std::vector<int>{pos.code, pos.top, pos.left, pos.width, pos.height}),
              (std::vector<int>{0, 0, 0, 430, 500}));
    EXPECT_EQ(app.readMediaDrive(), "0");
    EXPECT_FALSE(fs::exists(path));
}

// Only the exact text "1" turns a switch on. "true", "01" and an empty value turn it off even
// where the default is on, as for NewFileCopy, OWCheck and Copied.
TEST_F(SettingsTest, StoredSwitchesLoadWithTheirDependentControls)
{
    store(
        "[Selection]\nNewFileCopy=true\nSubDirCopy=1\nCreateSubDir=1\nCopyCheck=\nOWCheck=01\n"
        "[Option]\nCopied=true\nSetDateCheck=1\nSetDateY=2004\nExtCheck=1\nSetExt03=.txt\nVerify=1\n");
    CopySettings settings = start();
    EXPECT_FALSE(settings.on(Switch::NewFileCopy));
    // The stored value is kept although NewFileCopy is off. Being checked and being available are
    // separate states, so the choice is still there once the control is enabled again.
    EXPECT_TRUE(settings.on(Switch::CreateSubDir));
    EXPECT_FALSE(settings.enabled(Control::CreateFolder));  // checked but out of effect
    EXPECT_FALSE(settings.on(Switch::CopyCheck));
    EXPECT_FALSE(settings.enabled(Control::OWCheck));
    EXPECT_FALSE(settings.on(Switch::Copied));  // "コピーしない"
    EXPECT_TRUE(settings.enabled(Control::DateEdits));
    EXPECT_TRUE(settings.enabled(Control::ExtGroup));
    EXPECT_EQ(settings.text(TextField::SetDateY), "2004");
    // The index counts from 0 and the key from 01, so index 2 is SetExt03.
    EXPECT_EQ(settings.text(extensionField(2)), ".txt");
    EXPECT_TRUE(settings.on(Switch::Verify));
}

// Script mode stored in the file must take effect during loading, without a click: the label
// changes, the main controls are disabled, and the script file control stays usable.
TEST_F(SettingsTest, StoredScriptModeLocksTheMainControls)
{
    store("[Option]\nScriptFileLoad=1\nScriptFileName=/jobs.nbs\n");
    CopySettings settings = start();
    EXPECT_TRUE(settings.on(Switch::ScriptFileLoad));
    EXPECT_EQ(settings.text(TextField::MainLabel), texts::text(texts::Id::MainLabelScript));
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::SubFolder, Control::CreateFolder,
                      Control::CopyCheck, Control::OWCheck, Control::StopButton, Control::MainPanel, Control::LogCheck,
                      Control::DateEdits, Control::ExtGroup})
        EXPECT_FALSE(settings.enabled(c)) << static_cast<int>(c);
    EXPECT_TRUE(settings.enabled(Control::ScriptFile));
    EXPECT_EQ(settings.text(TextField::ScriptFileName), "/jobs.nbs");
}

// The number of files moved at once to a remote destination is set by hand in the file;
// what is no number from 1 to 64 counts as none, and none is 8.
TEST_F(SettingsTest, RemoteWorkersComeFromTheFileAndOnlyAsANumberFrom1To64)
{
    store("[Option]\nRemoteWorkers=3\n");
    EXPECT_EQ(remoteWorkers(start()), 3);
    const std::pair<const char*, int> cases[] = {{"", 8},  {"1", 1},  {"64", 64}, {"0", 8},          {"65", 8},
                                                 {"x", 8}, {"+4", 8}, {" 4", 8},  {"99999999999", 8}};
    // The text is set in the model directly, because reading it from the file would trim " 4" to
    // "4". The rule is stricter than for ini integers: a sign or a blank makes it no number, and
    // 65 gives 8 instead of being cut to 64.
    for (const auto& [text, workers] : cases) {
        CopySettings settings;
        settings.setText(TextField::RemoteWorkers, text);
        EXPECT_EQ(remoteWorkers(settings), workers) << text;
    }
}

// Sections already in the file keep their place and get their missing keys after their last line
// that is not blank. Missing sections follow at the end in the order of writing. Foreign lines
// stay.
TEST_F(SettingsTest, ExitWritesEveryKeyInOrderAmongForeignLines)
{
    // LogFileCreate is stored as on and switched off below, so one key is changed in place while
    // others are added around it.
    store(
        "; written by hand\n"
        "[Option]\n"
        "LogFileCreate=1\n"
        "Foreign=keep me\n"
        "\n"
        "[Extra]\n"
        "Other=1\n"
        "[MainFormPos]\n"
        "Pos=3\n");
    CopySettings settings = start();
    settings.set(Switch::NewFileCopy, false);  // CreateSubDir unavailable, yet written as checked
    settings.set(Switch::CopyCheck, false);
    settings.set(Switch::LogFileCreate, false);
    settings.set(Switch::Copied, false);
    // The leading blank makes the saved value need quotes, since reading would otherwise trim it.
    settings.setText(TextField::LogFileName, " /logs/a.log");
    settings.setText(extensionField(0), ".txt");
    settings.setText(extensionField(9), ".doc");
    settings.setHistory(History::Source, list({"/src/", "/src2/"}));
    settings.setHistory(History::Destination, list({"/dst/"}));
    open().saveAtExit(settings, "sdb", bounds);

    // Pos keeps its 3, because a save at exit does not write the startup position. RemoteWorkers
    // does not appear either, as it is set by hand.
    EXPECT_EQ(readFile(path),
              "; written by hand\n"
              "[Option]\n"
              "LogFileCreate=0\n"
              "Foreign=keep me\n"
              "LogFileNameSet=0\n"
              "LogFileName=\" /logs/a.log\"\n"
              "ScriptFileLoad=0\n"
              "ScriptFileName=\n"
              "SetDateCheck=0\n"
              "SetDateY=\n"
              "SetDateM=\n"
              "SetDateD=\n"
              "ExtCheck=0\n"
              "Copied=0\n"
              "SetExt01=.txt\n"
              "SetExt02=\n"
              "SetExt03=\n"
              "SetExt04=\n"
              "SetExt05=\n"
              "SetExt06=\n"
              "SetExt07=\n"
              "SetExt08=\n"
              "SetExt09=\n"
              "SetExt10=.doc\n"
              "KeepVersions=0\n"
              "VersionDays=\n"
              "KeepGoing=0\n"
              "Verify=0\n"
              "\n"
              "[Extra]\n"
              "Other=1\n"
              "[MainFormPos]\n"
              "Pos=3\n"
              "Top=12\n"
              "Left=-4\n"
              "Width=470\n"
              "Height=520\n"
              "[Selection]\n"
              "NewFileCopy=0\n"
              "SubDirCopy=1\n"
              "CreateSubDir=1\n"
              "CopyCheck=0\n"
              "OWCheck=1\n"
              "[MediaDrive]\n"
              "Drive=sdb\n"
              "[SourceDir]\n"
              "01=/src/\n"
              "02=/src2/\n"
              "[DestDir]\n"
              "01=/dst/\n");

    // A second start reads the saved file. The quotes are gone, the blank is back, and the first
    // history entry fills the source box.
    CopySettings next = start();
    EXPECT_EQ(next.text(TextField::LogFileName), " /logs/a.log");
    EXPECT_EQ(next.text(TextField::SourceFolder), "/src/");
    EXPECT_FALSE(next.on(Switch::Copied));
}

// Loading skips empty entries, so A, nothing, B becomes A, B. Saving numbers the list anew from 01
// but removes no keys.
TEST_F(SettingsTest, HistoryGapClosesOnLoadAndTheOldKeyStays)
{
    store("[SourceDir]\n01=A\n02=\n03=B\n[DestDir]\n02=D\n");
    CopySettings settings = start();
    EXPECT_EQ(settings.history(History::Source), list({"A", "B"}));
    EXPECT_EQ(settings.text(TextField::SourceFolder), "A");
    EXPECT_EQ(settings.history(History::Destination), list({"D"}));
    EXPECT_EQ(settings.text(TextField::DestFolder), "");  // only key "01" fills the box

    open().saveFolderHistory(settings);
    // B moves up to 02 while 03=B remains, so the next start lists B twice. D is written as 01 and
    // lands after the 02 line, as new keys go to the end of their section.
    EXPECT_EQ(readFile(path), "[SourceDir]\n01=A\n02=B\n03=B\n[DestDir]\n02=D\n01=D\n");
    EXPECT_EQ(start().history(History::Source), list({"A", "B", "B"}));
}

// Keys run from 01 to 10. Entries beyond the tenth stay in the model but do not reach the file, so
// a later start sees only the first ten.
TEST_F(SettingsTest, TwelveHistoryEntriesStoreTheFirstTen)
{
    CopySettings settings;
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back("/f" + std::to_string(i) + "/");
    settings.setHistory(History::Source, twelve);
    open().saveFolderHistory(settings);

    AppSettings app = open();
    EXPECT_EQ(app.file().iniReadString("SourceDir", "10", ""), "/f10/");
    EXPECT_EQ(app.file().iniReadString("SourceDir", "11", "absent"), "absent");
    EXPECT_EQ(start().history(History::Source), std::vector<std::string>(twelve.begin(), twelve.begin() + 10));
}

// Each key is written by its own replacement of the file. A refusal therefore leaves the keys
// before it saved, raises, and keeps the later ones from being tried.
TEST_F(SettingsTest, RefusedWriteStopsTheExitAtThatKey)
{
    // The seventh write is the first of section Option.
    const std::string firstSix =
        "[Selection]\nNewFileCopy=1\nSubDirCopy=1\nCreateSubDir=1\nCopyCheck=1\nOWCheck=1\n"
        "[MediaDrive]\nDrive=sdb\n";
    // Counts renames only while the rename fault is armed, which happens in one round, so it needs
    // no reset between rounds.
    int renames = 0;
    struct Fault {
        const char* name;
        std::function<void(os::FaultyFileSystem&)> arm;
    };
    const std::vector<Fault> faults = {
        {"create",
         [](os::FaultyFileSystem& f) {
             // Fails the seventh creation and those after it, by the counter that each round sets
             // back to zero.
             f.faults.failCreate = [&f](const std::string&) { return f.counts.creates >= 7; };
         }},
        {"rename",
         [&renames](os::FaultyFileSystem& f) {
             // Fails the seventh rename alone. A save that went on after the error would succeed
             // with the following keys and show up in the file.
             f.faults.failRename = [&renames](const std::string&) { return ++renames == 7; };
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Without a file each key is new and costs a write even at its default value. That is what
        // makes the seventh write the first one of section Option.
        fs::remove(path);
        faulty.counts = {};
        CopySettings settings = start();
        AppSettings app = open();
        // Armed only after the model is loaded, so the fault concerns nothing but the save.
        fault.arm(faulty);
        try {
            app.saveAtExit(settings, "sdb", bounds);
            ADD_FAILURE() << "no error raised";
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), nativeText(path) + " に書き込めません");
        }
        EXPECT_EQ(readFile(path), firstSix);
        // No temporary file stays; the lock file does, for the next writer.
        EXPECT_EQ(namesIn(path.parent_path()), (std::vector<std::string>{"nimbra.ini", "nimbra.ini.lock"}));

        // Closing again repeats every write.
        faulty.faults = {};
        // The same object is used again, so a refused write must not leave it unable to save or
        // believing that the key is already stored.
        app.saveAtExit(settings, "sdb", bounds);
        EXPECT_EQ(open().readMainWindowPosition().height, 520);
        EXPECT_TRUE(readFile(path).starts_with(firstSix + "[Option]\nLogFileCreate=0\n"));
    }
}

// The position is read by the ini integer rules: 0x5 is 5 and $10 is 16, while "abc", an empty
// value and 2147483648, one above the 32-bit limit, give the defaults 0, 430 and 500.
TEST_F(SettingsTest, StartupPositionIsWrittenOnlyByTheDialog)
{
    store("[MainFormPos]\nPos=0x5\nTop=$10\nLeft=abc\nWidth=\nHeight=2147483648\n");
    AppSettings app = open();
    MainWindowPosition pos = app.readMainWindowPosition();
    EXPECT_EQ((std::vector<int>{pos.code, pos.top, pos.left, pos.width, pos.height}),
              (std::vector<int>{5, 16, 0, 430, 500}));

    // Saving at exit replaces Top to Height but leaves Pos as stored, so the next read still gives
    // 5.
    app.saveAtExit(CopySettings(), "0", bounds);
    EXPECT_EQ(open().readStartupPosition(), 5);
    app.writeStartupPosition(2);
    EXPECT_EQ(open().readStartupPosition(), 2);
    EXPECT_TRUE(readFile(path).starts_with("[MainFormPos]\nPos=2\nTop=12\n"));
}

TEST_F(SettingsTest, EnsureFolderReportsExistingCreatedOrFailed)
{
    const std::string nested = nativeText(tmp.path() / "a/b/c");
    // Missing parents are made along the way, and a separator at the end of the path is accepted.
    EXPECT_EQ(ensureFolder(faulty, nested + kSeparator), EnsureFolderResult::Created);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(ensureFolder(faulty, nested), EnsureFolderResult::Existed);

    // A plain file stands where a parent folder is needed, so the folder below it cannot be made,
    // even without an armed fault.
    writeFile(tmp.path() / "file", "x");
    EXPECT_EQ(ensureFolder(faulty, nativeText(tmp.path() / "file/sub")), EnsureFolderResult::CouldNotCreate);
    faulty.faults.failMakeFolder = [](const std::string&) { return true; };
    EXPECT_EQ(ensureFolder(faulty, nativeText(tmp.path() / "d/e")), EnsureFolderResult::CouldNotCreate);
    EXPECT_FALSE(fs::exists(tmp.path() / "d"));
}

TEST_F(SettingsTest, SettingsFileLiesInTheUserFolderOrBesideTheProgram)
{
    struct Case {
        const char* userData;
        const char* program;
        const char* folder;
        const char* file;
    };
    // A user folder gives a Nimbra subfolder, with no doubled separator if it already ends in one.
    // The program name gives the file name, with .exe giving way to .ini. An empty user folder
    // means the program folder itself, without a subfolder.
    const std::vector<Case> cases = {
        {"/home/u/.config", "nimbra", "/home/u/.config/Nimbra/", "/home/u/.config/Nimbra/nimbra.ini"},
        {"/home/u/.config/", "Nimbra40.exe", "/home/u/.config/Nimbra/", "/home/u/.config/Nimbra/Nimbra40.ini"},
        {"", "nimbra", "/opt/nimbra/", "/opt/nimbra/nimbra.ini"},
    };
    for (const auto& c : cases) {
        // The separator is passed in, so these rows hold on any platform. The last part of the
        // test uses the real separator and environment instead.
        SettingsPaths paths = makeSettingsPaths('/', "/opt/nimbra", c.userData, c.program);
        EXPECT_EQ(paths.programFolder, "/opt/nimbra/");
        EXPECT_EQ(paths.settingsFolder, c.folder);
        EXPECT_EQ(paths.settingsFile, c.file);
    }
    SettingsPaths current = currentSettingsPaths(kSeparator, kGuiProgramName);
    EXPECT_EQ(current.settingsFile, nativeText(tmp.path() / "config/Nimbra/nimbra.ini"));
    EXPECT_TRUE(current.programFolder.ends_with(kSeparator));
}

TEST_F(SettingsTest, LogFilesGoToTheUserStateFolderWhateverTheProgramFolder)
{
    // The test program's folder (the build tree) can be written, and still is not used.
    EXPECT_EQ(os::logFolder(), nativeText(tmp.path() / "state/Nimbra/"));

    // A null value takes the variable away, so the lookup has to use its fallback.
    ScopedEnv noState("XDG_STATE_HOME", nullptr);
#ifdef _WIN32
    // Without the override Windows keeps them beside the program, whose folder can be written here.
    EXPECT_EQ(os::logFolder(), os::executableFolder() + kSeparator);
#else
    // Points the home folder into the temporary one, so the expected fallback path does not depend
    // on who runs the test.
    ScopedEnv home("HOME", nativeText(tmp.path()).c_str());
    EXPECT_EQ(os::logFolder(), nativeText(tmp.path() / ".local/state/Nimbra/"));
#endif
}

TEST_F(SettingsTest, SettingsFolderFailureBeepsAndShowsTheError)
{
    // Uses a folder that does not exist yet. The fixture has already made its own, and with that
    // one there would be nothing to create.
    SettingsPaths paths =
        makeSettingsPaths(kSeparator, "/opt/nimbra", nativeText(tmp.path() / "fresh"), kGuiProgramName);
    faulty.faults.failMakeFolder = [](const std::string&) { return true; };
    ASSERT_FALSE(prepareSettingsFolder(faulty, paths));
    RecordingUi ui;
    reportSettingsFolderFailure(ui);
    // The order counts as well: the sound comes first, then the message.
    EXPECT_EQ(
        ui.events,
        list({"sound default",
              "エラー: "
              "作業用フォルダが作成できませんでした。\nディスクがいっぱいでないか、異常がないか確認してください。"}));

    // The same paths work once the fault is gone, and both missing levels, fresh and Nimbra, are
    // made.
    faulty.faults = {};
    EXPECT_TRUE(prepareSettingsFolder(faulty, paths));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "fresh/Nimbra"));
}

// The first half saves and reloads through separate objects, so the values pass through the file.
// The second half stores numbers outside their ranges.
TEST_F(SettingsTest, CompanionSettingsGoBackAsWrittenAndOddValuesReadAsDefaults)
{
    CompanionSettings written;
    written.startWithDesktop = true;
    written.scheduleKind = ScheduleKind::EveryHours;
    written.scheduleTime = "07:45";
    written.scheduleHours = 5;
    // Zero is a valid choice here and must come back as 0, not as the default of 7 that a negative
    // number gives.
    written.reminderDays = 0;
    written.runWhenDiskArrives = true;
    written.ejectAfterDiskRun = true;
    open().writeCompanionSettings(written);
    const CompanionSettings read = open().readCompanionSettings();
    EXPECT_TRUE(read.startWithDesktop);
    EXPECT_EQ(read.scheduleKind, ScheduleKind::EveryHours);
    EXPECT_EQ(read.scheduleTime, "07:45");
    EXPECT_EQ(read.scheduleHours, 5);
    EXPECT_EQ(read.reminderDays, 0);
    EXPECT_TRUE(read.runWhenDiskArrives);
    EXPECT_TRUE(read.ejectAfterDiskRun);

    // Each number is out of range for its key: kind 7 reads as Off, 0 hours as 24, and -3 days as
    // 7. They are replaced by defaults, not moved to the nearest valid value.
    store("[Companion]\nScheduleKind=7\nScheduleHours=0\nReminderDays=-3\n");
    const CompanionSettings odd = open().readCompanionSettings();
    EXPECT_EQ(odd.scheduleKind, ScheduleKind::Off);
    EXPECT_EQ(odd.scheduleHours, 24);
    EXPECT_EQ(odd.reminderDays, 7);
}

}  // namespace
}  // namespace nimbra::test
