/*
 * Drives a MainWindow through its widgets, found by object name, over temporary folders, and
 * checks the files, the stored settings, the log window and the message boxes that result. The
 * fixture replaces the box and sound functions with recorders, so a run goes through its questions
 * without a person. A run started from a test is over when the click returns; to act in the middle
 * of one, a test posts a zero timer that the run's own event handling picks up. Settings are
 * seeded in the file before the window is built and read back from the file after it closes.
 */
#include "core/common/FileDate.h"
#include "core/media/Drives.h"
#include "core/run/Session.h"
#include "core/settings/AppSettings.h"
#include "core/texts/Texts.h"
#include "gui/CopyConfirmationDialog.h"
#include "gui/CopyLogDock.h"
#include "gui/GuiUiPort.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/OptionsDialog.h"
#include "gui/StartupPositionDialog.h"
#include "gui/TaskbarProgress.h"
#include "os/Clock.h"
#include "os/Paths.h"
#include "support/FaultyFileSystem.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <QMenuBar>
#include <QPlainTextEdit>

#include <future>
#include <stop_token>

namespace {

using namespace nimbra;
using namespace nimbra::test;

// The screen a window gets when a test names none; the expected positions of the single-screen
// tests are worked out from it.
const QSize kScreen(1024, 768);
const std::string kStartQuestion = "コピー開始していいですか？";
// Two screens side by side, the primary 1280×1024 on the left.
const QList<QRect> kTwoScreens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};

// Finds a widget or action below `parent` by its object name. A missing one is recorded with
// EXPECT, since gtest's ASSERT needs a function that returns void; the caller then gets null.
template <class T>
T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A box's words without the numbers line an end box adds.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<std::string> itemsOf(QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

// A drive service without hardware: it offers whatever `list` holds at the time of the call and
// answers each eject with `result`. An eject leaves `list` as it is, so a test changes the list
// itself to plug a medium in.
class FakeDrives : public DriveService {
public:
    std::vector<DriveInfo> list;
    EjectResult result = EjectResult::Ejected;
    // Device names in the order they were ejected, entered whatever the result is; empty means
    // that the window never reached the service.
    std::vector<std::string> ejected;

    std::vector<DriveInfo> drives() override { return list; }
    EjectResult eject(const std::string& device) override
    {
        ejected.push_back(device);
        return result;
    }
};

// A main window on a 1024×768 screen over temporary user folders, with every message
// box and sound recorded and answered here.
// Records what the taskbar entry would show: a share done, or -1 for hidden.
class FakeTaskbar : public gui::TaskbarProgress {
public:
    void show(QWidget&, double done) override { shown.push_back(done); }
    void hide(QWidget&) override { shown.push_back(-1); }
    std::vector<double> shown;
};

// Windows are locals of the tests and so go before the fixture's members. The members then go in
// reverse order: the sessions before the file system they work on, and the temporary folder last.
// Keep that order when adding a member that one of them uses.
class MainWindowTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    // The sessions of the windows started here; they outlive the windows.
    std::vector<std::unique_ptr<Session>> sessions;
    // Every box since the start of the test or the last clear(). Tests with several runs clear it
    // between them, so that they compare one run's boxes alone.
    std::vector<NoticeBox> boxes;
    std::vector<Sound> sounds;
    // Answers a box; the default takes OK or Yes.
    std::function<Answer(const NoticeBox&)> answer;
    // The picker is a static member shared by all windows, so the one found at the start is kept
    // here and put back in TearDown().
    std::function<QString(QWidget*, const QString&, const QString&)> savedPicker = MainWindow::pickFolder;

    void SetUp() override
    {
        // The box is recorded before `answer` is asked, so an answer function already finds its
        // own box at the end of `boxes`.
        gui::boxOverride = [this](const NoticeBox& box) {
            boxes.push_back(box);
            if (answer)
                return answer(box);
            // A question with OK and Cancel gets OK too. With no `answer` set a run therefore
            // agrees to everything it is asked and goes on to its end.
            return box.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
        };
        gui::soundOverride = [this](Sound sound) { sounds.push_back(sound); };
    }

    void TearDown() override
    {
        // The two functions hold a pointer to this fixture and are global, so they must be gone
        // before it is destroyed; a box shown later would otherwise reach a dead object.
        gui::boxOverride = nullptr;
        gui::soundOverride = nullptr;
        MainWindow::pickFolder = savedPicker;
    }

    // A window on the machine's file system, or on `fileSystem` when one is given.
    std::unique_ptr<MainWindow> start(MainWindowServices services = {}, os::FileSystem* fileSystem = nullptr)
    {
        // An empty function counts as "none given", which lets expectPlacements() pass its own
        // empty default straight through.
        if (!services.screens)
            services.screens = [] { return QList<QRect>{QRect(QPoint(0, 0), kScreen)}; };
        // The session is held by pointer, so the reference given to the window stays valid when a
        // later start() makes the vector grow.
        sessions.push_back(
            std::make_unique<Session>(fileSystem ? *fileSystem : *native, os::systemClock(), os::logFolder()));
        return std::make_unique<MainWindow>(*sessions.back(), services);
    }

    // Where the tests seed and inspect the settings, below the temporary folder. Calling this
    // creates nothing, so a test can also use it to check that no file was written.
    fs::path settingsFile() const { return tmp.path() / "config" / "Nimbra" / "nimbra.ini"; }
    void storeSettings(const std::string& lines) { writeFile(settingsFile(), lines); }
    std::string stored(const char* section, const char* key)
    {
        // Opens the file anew at each call and so reports what is on the disk now, not what a
        // window holds in memory. A missing key gives "<absent>", which tells it from a key stored
        // with an empty value.
        return IniFile(*native, settingsFile().string()).iniReadString(section, key, "<absent>");
    }

    // The first line of each box, in order. An end box also carries a line of counts, and a test
    // that cares about those reads `boxes` directly.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes)
            texts.push_back(firstLine(box.text));
        return texts;
    }

    // Folders for a job; the copy confirmation is switched off so that no dialog asks.
    void prepareJob(MainWindow& form, const std::string& source, const std::string& destination)
    {
        // Without this a CopyConfirmationDialog would open for a file that is to be overwritten
        // and wait for a click. The switch is an ordinary setting, so closing the window stores
        // CopyCheck as "0" unless the test ticks the box again.
        child<QCheckBox>(form, "confirmCheckBox")->setChecked(false);
        child<QComboBox>(form, "sourceFolderBox")->setEditText(QString::fromStdString(source));
        child<QComboBox>(form, "destinationFolderBox")->setEditText(QString::fromStdString(destination));
    }

    // One stored position with the place and size the window must show. The lines go under the
    // section header as they are, so each key needs its own line end.
    struct Placement {
        const char* stored;  // the [MainFormPos] lines
        QPoint position;
        QSize size;
    };
    // Starts the window once for each stored placement on these screens (the fixture's
    // 1024×768 one when empty).
    void expectPlacements(const std::vector<Placement>& cases, std::function<QList<QRect>()> screens = {})
    {
        // The file is replaced for each case, so no key of the case before is left: a case that
        // gives no Width gets the default width.
        for (const Placement& c : cases) {
            storeSettings(std::string("[MainFormPos]\n") + c.stored);
            MainWindowServices services;
            services.screens = screens;
            auto form = start(services);
            form->show();
            EXPECT_EQ(form->pos(), c.position) << c.stored;
            EXPECT_EQ(form->size(), c.size) << c.stored;
        }
    }

    // The stored bounds that put a window partly or wholly off the two screens.
    void expectRestoredWhollyOnScreen(std::function<QList<QRect>()> screens)
    {
        // A window is moved back just as far as it sticks out. On the left screen 1280-600 gives x
        // 680 and 1024-640 gives y 384. Left=2000 lies on the right screen, which ends at 2304, so
        // x becomes 2304-600=1704 and y 768-640=128. 1500,100 fits and stays. A window of 1100×900
        // is larger than the right screen and is cut to its 1024×768. 5000,5000 lies on neither
        // screen and comes back to the primary.
        expectPlacements(
            {
                // Placed with the created size, 130 px past the right edge and 158 px past the
                // bottom once 600×640 was applied.
                {"Pos=5\nLeft=1000\nTop=700\nWidth=600\nHeight=640\n", {680, 384}, {600, 640}},
                {"Pos=3\nWidth=600\nHeight=640\n", {680, 384}, {600, 640}},
                {"Pos=5\nLeft=1500\nTop=100\nWidth=600\nHeight=640\n", {1500, 100}, {600, 640}},
                {"Pos=5\nLeft=2000\nTop=500\nWidth=600\nHeight=640\n", {1704, 128}, {600, 640}},
                {"Pos=5\nLeft=1400\nTop=0\nWidth=1100\nHeight=900\n", {1280, 0}, {1024, 768}},
                {"Pos=5\nLeft=5000\nTop=5000\nWidth=600\nHeight=640\n", {680, 384}, {600, 640}},
            },
            std::move(screens));
    }

    // Returns when the whole run is over, its boxes included, so a test can check the results on
    // the next line. Whatever must happen during the run has to be posted or put into `answer`
    // beforehand.
    void startRun(MainWindow& form) { child<QToolButton>(form, "startToolButton")->click(); }

    // Runs `during` at the first pending-events call of the walk that follows the start question.
    void duringTheWalk(MainWindow& form, std::function<void()> during)
    {
        // Takes the place of any `answer` set before and then says OK to each box. The window is
        // held by reference and must live for as long as this answer is in use.
        answer = [&form, during](const NoticeBox& box) {
            // The timer is posted while the start question is being answered. It cannot fire at
            // once, as no events are handled here, but fires when the run next lets the window
            // handle its events.
            if (box.text == kStartQuestion)
                QTimer::singleShot(0, &form, during);
            return Answer::Ok;
        };
    }
};

TEST_F(MainWindowTest, StartsWithoutSettingsFileAtTheTopLeftWithEverySwitchOn)
{
    // With no file each switch falls back to on, and that also makes the two dependent boxes
    // available: the create-folder box needs new files and subfolders both on, the overwrite-only
    // box needs the confirmation on.
    auto form = start();
    form->show();

    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(470, 500));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nimbra 日付を比較してコピー ver4.0"));
    for (const char* name :
         {"newFileCheckBox", "subfolderCheckBox", "createFolderCheckBox", "confirmCheckBox", "overwriteOnlyCheckBox"}) {
        EXPECT_TRUE(child<QCheckBox>(*form, name)->isChecked()) << name;
        EXPECT_TRUE(child<QCheckBox>(*form, name)->isEnabled()) << name;
    }
    for (const char* name : {"sourceFolderBox", "destinationFolderBox"}) {
        EXPECT_TRUE(child<QComboBox>(*form, name)->currentText().isEmpty()) << name;
        EXPECT_EQ(child<QComboBox>(*form, name)->count(), 0) << name;
    }
    EXPECT_FALSE(child<QPushButton>(*form, "abortRunButton")->isEnabled());
    EXPECT_EQ(child<QProgressBar>(*form, "progressBar")->value(), 0);
    EXPECT_EQ(child<QLabel>(*form, "mainLabel")->text(), QStringLiteral("コピーしたいフォルダを指定してください。"));
    const char* const initialPanels[] = {"サーチ：", "ファイル名：", "サイズ：", "コピー数："};
    for (int panel = 0; panel < 4; ++panel)
        EXPECT_EQ(form->statusText(static_cast<StatusPanel>(panel)), QString::fromUtf8(initialPanels[panel]));

    EXPECT_TRUE(child<QToolButton>(*form, "startToolButton")->isVisible());
    EXPECT_FALSE(child<QToolButton>(*form, "optionsToolButton")->isVisible());
    EXPECT_TRUE(child<QAction>(*form, "optionsMenuItem")->isVisible());
    EXPECT_FALSE(child<QMenu>(*form, "helpMenu")->menuAction()->isVisible());
    EXPECT_TRUE(child<QAction>(*form, "startupPositionMenuItem")->isVisible());
    // Covers the actions of the menus and the tool bar together, so an action added later with a
    // shortcut fails here too.
    for (QAction* action : form->findChildren<QAction*>())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_TRUE(child<QAction>(*form, "copyLogAction")->isChecked());

    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(settingsFile())) << "nothing is written before exit";
}

TEST_F(MainWindowTest, StoredSwitchesLoadAndTheDependentRulesFollowTheWidgets)
{
    // Three values that must be told apart: "0" is off, "1" is on, and "true" is off as well,
    // although a default would be on.
    storeSettings("[Selection]\nCopyCheck=0\nOWCheck=1\nNewFileCopy=true\n");
    auto form = start();
    auto* newFile = child<QCheckBox>(*form, "newFileCheckBox");
    auto* subFolder = child<QCheckBox>(*form, "subfolderCheckBox");
    auto* createFolder = child<QCheckBox>(*form, "createFolderCheckBox");
    auto* copyCheck = child<QCheckBox>(*form, "confirmCheckBox");
    auto* owCheck = child<QCheckBox>(*form, "overwriteOnlyCheckBox");

    // Only exactly "1" is on; OWCheck keeps its state but starts unavailable.
    EXPECT_FALSE(newFile->isChecked());
    EXPECT_FALSE(createFolder->isEnabled());
    EXPECT_TRUE(owCheck->isChecked());
    EXPECT_FALSE(owCheck->isEnabled());

    newFile->click();
    EXPECT_TRUE(form->settings().on(Switch::NewFileCopy));
    EXPECT_TRUE(createFolder->isEnabled());
    // With new files on again, turning subfolders off is enough to make the create-folder box
    // unavailable. Its tick stays, so the setting in effect has to be asked for with
    // createSubDirInEffect(), which combines the tick with the rule.
    subFolder->click();
    EXPECT_FALSE(createFolder->isEnabled());
    EXPECT_TRUE(createFolder->isChecked()) << "the rule never changes a checked state";
    EXPECT_FALSE(form->settings().createSubDirInEffect());
    subFolder->click();
    EXPECT_TRUE(createFolder->isEnabled());

    copyCheck->click();
    EXPECT_TRUE(owCheck->isEnabled());

    // A change made in the model (a script line, the confirmation dialog) shows at once.
    form->settings().set(Switch::CopyCheck, false);
    EXPECT_FALSE(copyCheck->isChecked());
    EXPECT_FALSE(owCheck->isEnabled());
    form->settings().set(Switch::ScriptFileLoad, true);
    EXPECT_FALSE(child<QWidget>(*form, "mainPanel")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(*form, "sourceFolderBox")->isEnabled());
    EXPECT_EQ(child<QLabel>(*form, "mainLabel")->text(), QStringLiteral("ｽｸﾘﾌﾟﾄが設定されています。"));
}

// The log file, the filters and script mode are set nowhere else, whatever the settings file holds.
TEST_F(MainWindowTest, SettingsMenuOpensTheOptions)
{
    auto form = start();
    form->show();
    auto* menu = child<QMenu>(*form, "settingsMenu");
    auto* item = child<QAction>(*form, "optionsMenuItem");
    EXPECT_TRUE(menu->actions().contains(item));
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    bool shown = false;
    // Posted before the trigger, because trigger() comes back only after the dialog has closed.
    // The callback runs inside it, notes that the dialog is visible and rejects it, which lets the
    // test go on.
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = form->findChild<QDialog*>(QStringLiteral("optionsDialog"));
        shown = dialog && dialog->isVisible();
        if (dialog)
            dialog->reject();
    });
    item->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, StoredScriptModeLocksTheFolderControlsAtStartup)
{
    // The same lock as when the script switch is set while the window is open, but here read from
    // the file. The start button stays available, since it is what runs the script.
    storeSettings("[Option]\nScriptFileLoad=1\nScriptFileName=/s.nbs\n");
    auto form = start();
    form->show();
    EXPECT_FALSE(child<QWidget>(*form, "mainPanel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*form, "ejectButton")->isEnabled()) << "the whole panel takes no input";
    EXPECT_FALSE(child<QCheckBox>(*form, "createFolderCheckBox")->isEnabled());
    EXPECT_EQ(child<QLabel>(*form, "mainLabel")->text(), QStringLiteral("ｽｸﾘﾌﾟﾄが設定されています。"));
    EXPECT_TRUE(child<QToolButton>(*form, "startToolButton")->isEnabled());
}

TEST_F(MainWindowTest, StartupPositionCodesOnA1024By768Screen)
{
    // At the created size 470×500 the screen leaves 1024-470=554 across and 768-500=268 down. Code
    // 4 halves both, giving 277,134. Codes 1 and 3 sit at 258, ten pixels above the lowest place,
    // while a stored Top=600 is moved in to 268 itself. Height=300 is raised to the minimum of
    // 400. The unknown number 9 uses the stored Left and Top as code 5 does, and text that is no
    // number goes to 0,0.
    expectPlacements({
        {"Pos=1\n", {0, 258}, {470, 500}},
        {"Pos=3\n", {554, 258}, {470, 500}},
        {"Pos=4\n", {277, 134}, {470, 500}},
        // The stored size keeps the window on the screen: at its corner, or moved in.
        {"Pos=2\nWidth=600\nHeight=300\n", {424, 0}, {600, 400}},
        {"Pos=5\nLeft=900\nTop=10\nWidth=600\n", {424, 10}, {600, 500}},
        {"Pos=5\nLeft=-4\nTop=-4\n", {0, 0}, {470, 500}},
        {"Pos=5\nLeft=700\nTop=600\n", {554, 268}, {470, 500}},
        {"Pos=9\nLeft=40\nTop=30\n", {40, 30}, {470, 500}},
        {"Pos=abc\nLeft=40\nTop=30\n", {0, 0}, {470, 500}},
    });
}

TEST_F(MainWindowTest, RestoredWindowStaysWhollyOnTheScreenItLandsOn)
{
    expectRestoredWhollyOnScreen([] { return kTwoScreens; });
}

// Run by ctest on an offscreen platform configured with the same two screens.
TEST_F(MainWindowTest, RestoredWindowStaysWhollyOnTheSystemsScreens)
{
    // The check needs the platform's real screen list, so on another screen layout it is skipped
    // with the layout it saw and does not fail.
    if (screenGeometries() != kTwoScreens) {
        QString seen;
        for (const QRect& screen : screenGeometries())
            seen +=
                QStringLiteral(" %1,%2 %3x%4").arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height());
        GTEST_SKIP() << "needs the two offscreen screens of offscreen-two-screens.json; the system has"
                     << seen.toStdString();
    }
    expectRestoredWhollyOnScreen(screenGeometries);
}

TEST_F(MainWindowTest, FocusStartsInTheSourceFolderBoxSoASpaceCannotQuit)
{
    auto form = start();
    form->show();
    form->activateWindow();
    // Showing and activating only queue the focus change; it has to be handled before
    // focusWidget() can tell where the focus went.
    QApplication::processEvents();
    auto* source = child<QComboBox>(*form, "sourceFolderBox");
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box passes its focus on to the line edit inside it, so either of the two
    // may be reported.
    EXPECT_TRUE(focus == source || focus == source->lineEdit());
    for (const char* name : {"exitToolButton", "startToolButton"})
        EXPECT_EQ(child<QToolButton>(*form, name)->focusPolicy(), Qt::NoFocus) << name;

    // A button with the focus is clicked by pressing and releasing Space. Sending both to whatever
    // has the focus shows that the key is typed into the folder box and does not press the exit
    // button.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(source->currentText(), QStringLiteral(" "));
}

TEST_F(MainWindowTest, MinimumSizeHolds)
{
    auto form = start();
    form->show();
    // The smallest width is the created one, 470, while the height may shrink from the created 500
    // to 400.
    form->resize(300, 200);
    EXPECT_EQ(form->size(), QSize(470, 400));
}

TEST_F(MainWindowTest, PositionDialogShowsTheStoredCodeAndWritesOnlyOnOk)
{
    // `stored` is the Pos value before the dialog opens, with nullptr for no settings file at all,
    // and `expected` is the value in the file after it closes. The unknown code 9 selects the top
    // left, and OK then writes that as "0". In the cancelled case a new choice is made but the
    // file keeps its "5".
    struct Case {
        const char* stored;
        const char* choose;  // nullptr: leave the selection
        bool ok;
        const char* expected;
        const char* selectedAtStart;
    } cases[] = {
        {"9", nullptr, true, "0", "leftTopButton"},
        {"2", "rightBottomButton", true, "3", "rightTopButton"},
        {"5", "centreButton", false, "5", "lastExitButton"},
        {nullptr, "lastExitButton", true, "5", "leftTopButton"},
    };
    for (const Case& c : cases) {
        // The case before has written its code, and the case without a stored value must start
        // with no file.
        fs::remove(settingsFile());
        if (c.stored)
            storeSettings(std::string("[MainFormPos]\nPos=") + c.stored + "\n");
        AppSettings settings(*native, settingsFile().string());
        StartupPositionDialog dialog(settings);
        EXPECT_TRUE(child<QRadioButton>(dialog, c.selectedAtStart)->isChecked()) << c.selectedAtStart;
        dialog.show();
        if (c.choose)
            child<QRadioButton>(dialog, c.choose)->click();
        child<QPushButton>(dialog, c.ok ? "okButton" : "cancelButton")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(stored("MainFormPos", "Pos"), c.expected) << c.expected;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PositionDialogReportsARefusedWriteAndStillCloses)
{
    os::FaultyFileSystem faulty(*native);
    // Creating and renaming are both refused, so the new content can get to the settings path by
    // neither step, and the failure must come up as a box.
    faulty.faults.failCreate = [](const std::string&) { return true; };
    faulty.faults.failRename = [](const std::string&) { return true; };
    AppSettings settings(faulty, settingsFile().string());
    StartupPositionDialog dialog(settings);
    dialog.show();
    child<QRadioButton>(dialog, "centreButton")->click();
    child<QPushButton>(dialog, "okButton")->click();

    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::PlatformError);
    EXPECT_EQ(boxes[0].text, settingsFile().string() + " に書き込めません.");
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(MainWindowTest, RunFromTheStartButtonAsksCopiesAndReports)
{
    // a.txt exists on both sides with the source four years newer and must be overwritten; b.txt
    // is missing at the destination and must be created. Together they give the count of 2.
    writeFile(tmp.path() / "src" / "a.txt", "newer", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src" / "b.txt", "new", localTime(2024, 3, 1));
    writeFile(tmp.path() / "dst" / "a.txt", "old", localTime(2020, 1, 1));
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());

    startRun(*form);

    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion, "処理終了しました。"}));
    EXPECT_EQ(boxes[0].kind, BoxKind::Confirmation);
    EXPECT_EQ(boxes[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(boxes[1].kind, BoxKind::Information);
    // One sound for each of the two boxes. The recorded boxes and sounds are separate lists, so a
    // box that became silent would show up here and not in the box texts.
    EXPECT_EQ(sounds, (std::vector<Sound>{Sound::Default, Sound::Default}));
    EXPECT_EQ(readFile(tmp.path() / "dst" / "a.txt"), "newer");
    EXPECT_EQ(readFile(tmp.path() / "dst" / "b.txt"), "new");
    EXPECT_EQ(form->statusText(StatusPanel::CopyCount), QStringLiteral("コピー：2"));
    const QStringList lines = form->logDock()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2:"))) << lines[1].toStdString();
    // The folder texts got their separator and entered the histories.
    auto* source = child<QComboBox>(*form, "sourceFolderBox");
    // The job was typed without a trailing separator, so the box text and the history entry both
    // show that the run added it.
    EXPECT_EQ(source->currentText().toStdString(), tmp.folder("src"));
    EXPECT_EQ(itemsOf(source), (std::vector<std::string>{tmp.folder("src")}));
    EXPECT_EQ(itemsOf(child<QComboBox>(*form, "destinationFolderBox")), (std::vector<std::string>{tmp.folder("dst")}));

    // Cancelling the start question ends the next run quietly, after clearing the log.
    boxes.clear();
    // OK is no longer given, so the run ends at its first question. The log was filled by the
    // first run, which makes the empty text below a real check.
    answer = [](const NoticeBox&) { return Answer::Cancel; };
    startRun(*form);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion}));
    EXPECT_TRUE(form->logDock()->text().isEmpty());
}

// A newer file in the destination is left as it is, with one warning line in the log
// window, which is no copy-log line.
TEST_F(MainWindowTest, ANewerDestinationFileIsWarnedOfInTheLogWindowOnly)
{
    writeFile(tmp.path() / "src" / "a.txt", "older", localTime(2020, 1, 1));
    writeFile(tmp.path() / "dst" / "a.txt", "edited in the backup", localTime(2024, 3, 1));
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    startRun(*form);
    EXPECT_EQ(readFile(tmp.path() / "dst" / "a.txt"), "edited in the backup");
    const QStringList lines = form->logDock()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1);
    // The number at the end of this prefix is 0 because nothing has been copied; a copied file's
    // line starts with its own number instead, as in "1:".
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("コピー先のファイルのほうが新しいのでコピーしませんでした: 0:")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("a.txt,日付:2024/03/01 12:00:00"))) << lines[0].toStdString();
    EXPECT_EQ(boxTexts().back(), "コピーするファイルはありませんでした。");
}

// Each run's panels and end box count that run alone; Stop is there only while it goes on.
TEST_F(MainWindowTest, EachRunReportsItsOwnNumbers)
{
    writeFile(tmp.path() / "src" / "a.txt", "a", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src" / "b.txt", "b", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src" / "c.doc", "c", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src" / "n.txt", "older", localTime(2020, 1, 1));
    writeFile(tmp.path() / "dst" / "n.txt", "edited in the backup", localTime(2024, 3, 1));
    // The window is given a pointer to this object, so it has to be declared before the window and
    // destroyed after it.
    FakeTaskbar taskbar;
    MainWindowServices services;
    services.taskbar = &taskbar;
    auto form = start(services);
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    auto* stop = child<QPushButton>(*form, "abortRunButton");
    auto* gauge = child<QProgressBar>(*form, "progressBar");
    auto* overall = child<QLabel>(*form, "overallProgressLabel");
    startRun(*form);
    // a.txt, b.txt and c.doc are new at the destination, which makes 3 copies. n.txt is newer
    // there and is counted on its own, neither as up to date nor as skipped.
    EXPECT_EQ(boxes.back().text, "処理終了しました。\nコピー 3、最新 0、スキップ 0、失敗 0、コピー先が新しい 1");
    EXPECT_EQ(form->statusText(StatusPanel::CopyCount), QStringLiteral("コピー：3"));
    EXPECT_FALSE(stop->isEnabled());
    // The whole run's progress: beside the gauge, and on the taskbar entry until the run ends.
    EXPECT_EQ(overall->text(), QStringLiteral("全体 100%"));
    ASSERT_GE(taskbar.shown.size(), 3u);
    // The second entry from the end: the full share of 1.0 has to be shown before the hide,
    // recorded as -1, that closes the run.
    EXPECT_EQ(taskbar.shown.end()[-2], 1.0);
    EXPECT_EQ(taskbar.shown.back(), -1);
    // The first entry and the final -1 are left out of the range, since the rule of growing holds
    // for the shares between them.
    EXPECT_TRUE(std::is_sorted(taskbar.shown.begin() + 1, taskbar.shown.end() - 1))
        << "one folder: the share only grows";

    // A run that copies nothing shows no count of the run before, even while it asks.
    form->settings().set(Switch::ExtCheck, true);
    form->settings().set(Switch::Copied, true);
    form->settings().setText(extensionField(0), "txt");
    writeFile(tmp.path() / "src" / "d.doc", "d", localTime(2024, 3, 1));
    struct Seen {
        QString count, file, overall;
        int gauge = -1;
        bool stop = false;
    } atStart;
    // Reads the panels while the second run is asking its start question. That is the moment when
    // numbers of the first run would still be seen if they were not cleared at the start; checking
    // after the run could not show it.
    answer = [&](const NoticeBox& box) {
        if (box.text == kStartQuestion)
            atStart = {form->statusText(StatusPanel::CopyCount), form->statusText(StatusPanel::FileName),
                       overall->text(), gauge->value(), stop->isEnabled()};
        return Answer::Ok;
    };
    startRun(*form);
    EXPECT_EQ(atStart.count, QStringLiteral("コピー数："));
    EXPECT_EQ(atStart.file, QStringLiteral("ファイル名："));
    EXPECT_EQ(atStart.overall, QString());
    EXPECT_EQ(atStart.gauge, 0);
    EXPECT_EQ(boxes.back().text,
              "コピーするファイルはありませんでした。\nコピー 0、最新 3、スキップ 1、失敗 0、コピー先が新しい 1");
    EXPECT_EQ(form->statusText(StatusPanel::CopyCount), QStringLiteral("コピー数："));
    EXPECT_FALSE(stop->isEnabled());
}

// A destination on another disk than when a job last completed there (the stick not plugged
// in, another disk mounted in its place) is the window's own question, naming the folder and
// both disks: "no" copies nothing, "yes" copies and makes the new disk the one remembered.
TEST_F(MainWindowTest, DestinationOnAnotherDiskIsAskedAbout)
{
    os::FaultyFileSystem faulty(*native);
    // The volume that this file system reports for the destination. Changing it between the runs
    // stands for another disk at the same path, while the files themselves stay where they are.
    faulty.volume = os::Volume{"uuid:stick", "vfat", true, false};
    writeFile(tmp.path() / "src" / "a.txt", "a", localTime(2024, 3, 1));
    fs::create_directories(tmp.path() / "dst");
    auto form = start({}, &faulty);
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    // The first run meets no earlier disk and asks nothing about it. Its completion is what makes
    // "uuid:stick" the disk to compare with.
    startRun(*form);
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion, "処理終了しました。"}));

    writeFile(tmp.path() / "src" / "b.txt", "b", localTime(2024, 3, 1));
    faulty.volume = os::Volume{"fsid:system", "ext4", false, false};
    boxes.clear();
    sounds.clear();
    // Says "no" just to the question with Yes and No buttons. The start question has OK and
    // Cancel, so it would be accepted if the run ever came to it.
    answer = [](const NoticeBox& box) { return box.buttons == Buttons::YesNo ? Answer::No : Answer::Ok; };
    startRun(*form);
    const std::string question = "コピー先フォルダ[" + tmp.folder("dst")
        + "]は前回と別のディスク fsid:system (ext4) にあります。前回はディスク uuid:stick (vfat) "
          "にありました。\nこのディスクにコピーしますか?";
    // A single box shows that the refusal ends the run before the start question, not after it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, question);
    EXPECT_EQ(boxes[0].kind, BoxKind::Confirmation);
    EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
    EXPECT_EQ(sounds, std::vector<Sound>{Sound::Warning});
    EXPECT_FALSE(fs::exists(tmp.path() / "dst" / "b.txt"));

    boxes.clear();
    // Back to the default answers, so the disk question now gets Yes. The question comes again
    // because the refused run did not make the new disk the remembered one.
    answer = nullptr;
    startRun(*form);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{firstLine(question), kStartQuestion, "処理終了しました。"}));
    EXPECT_EQ(readFile(tmp.path() / "dst" / "b.txt"), "b");

    boxes.clear();
    // The disk is the same as in the run before, which was completed, so the run goes straight to
    // its start question.
    startRun(*form);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion, "コピーするファイルはありませんでした。"}));
}

// The window shows what a run reports a frame at a time; by the end message every line
// and the last panel texts must be on the screen, whatever the frames left pending.
TEST_F(MainWindowTest, ManyFilesEndWithEveryLogLineAndTheFinalPanelsShown)
{
    constexpr int kFolders = 4, kFilesPerFolder = 150;
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kFilesPerFolder; ++i)
            writeFile(tmp.path() / "src" / ("d" + std::to_string(f)) / ("f" + std::to_string(1000 + i)),
                      std::string(static_cast<std::size_t>(i % 7) * 1000, 'x'));
    fs::create_directories(tmp.path() / "dst");
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    auto* gauge = child<QProgressBar>(*form, "progressBar");
    QString logAtEnd, countAtEnd;
    int gaugeAtEnd = -1;
    // Everything is copied out while the end box is being shown. Reading it after startRun() would
    // also pass if the window caught up only after the message.
    answer = [&](const NoticeBox& box) {
        if (firstLine(box.text) == "処理終了しました。") {
            logAtEnd = form->logDock()->text();
            countAtEnd = form->statusText(StatusPanel::CopyCount);
            gaugeAtEnd = gauge->value();
        }
        return Answer::Ok;
    };

    startRun(*form);

    constexpr int kFiles = kFolders * kFilesPerFolder;
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion, "処理終了しました。"}));
    const QStringList lines = logAtEnd.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), kFiles);
    // Checks the order as well as the number of lines: line n must carry the number n, so a line
    // dropped or swapped between two frames is found.
    for (int n = 1; n <= kFiles; ++n)
        ASSERT_TRUE(lines[n - 1].startsWith(QString::number(n) + QLatin1Char(':'))) << lines[n - 1].toStdString();
    EXPECT_EQ(countAtEnd, QStringLiteral("コピー：%1").arg(kFiles));
    EXPECT_EQ(gaugeAtEnd, 100);

    // The panels read as the walk left them: every entry counted, the last file handed on.
    const QString last = lines.back();
    const QString lastName = last.section(QDir::separator(), -1);
    EXPECT_EQ(form->statusText(StatusPanel::SearchCount), QStringLiteral("ｻｰﾁ：%1").arg(form->runState().searchCount));
    // The count takes in more than the 600 files, because the walk also meets the folders that
    // hold them.
    EXPECT_GT(form->runState().searchCount, kFiles);
    EXPECT_EQ(form->statusText(StatusPanel::FileName), lastName);
    // Cuts the size out of the last log line: the part after ",サイズ:" up to the next comma, so
    // ",サイズ:3000," gives 3000. The panel writes the same number through sizeText().
    const int size = last.section(QStringLiteral(",サイズ:"), 1).section(QLatin1Char(','), 0, 0).toInt();
    EXPECT_EQ(form->statusText(StatusPanel::FileSize),
              QString::fromStdString(sizeText(size)) + QStringLiteral("bytes"));
    // Nothing may be added to the log after the end message was shown.
    EXPECT_EQ(form->logDock()->text(), logAtEnd);
}

// `nimbra --script FILE`: the jobs of the file run at once and the window closes at the
// end; the script choice stored in the settings is left as it was.
TEST_F(MainWindowTest, ScriptRunAtStartupRunsItsJobsThenClosesKeepingTheStoredChoice)
{
    // The stored choice differs from the script run below in both values, the switch and the file
    // name, so overwriting either with the script's own would be seen in the file afterwards.
    storeSettings("[Option]\nScriptFileLoad=0\nScriptFileName=/stored.nbs\n");
    writeFile(tmp.path() / "src" / "a.txt", "a");
    fs::create_directories(tmp.path() / "dst");
    const fs::path script = tmp.path() / "job.nbs";
    writeFile(script, "0,\"" + tmp.folder("src") + "\",\"" + tmp.folder("dst") + "\",1,1,1,0,0,0,0,0,0\n");
    auto form = start();
    form->show();

    // Returns after the jobs are done and the window has closed, which is why the outcome, the
    // copied file and the written settings can be checked at once.
    form->runScriptThenClose(script.string());

    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.empty()) << "run mode 0 asks and tells nothing";
    EXPECT_EQ(form->scriptOutcome(), nimbra::RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst" / "a.txt"), "a");
    EXPECT_TRUE(form->logDock()->text().startsWith(QStringLiteral("1:"))) << form->logDock()->text().toStdString();
    EXPECT_EQ(stored("Option", "ScriptFileLoad"), "0");
    EXPECT_EQ(stored("Option", "ScriptFileName"), "/stored.nbs");
    // The settings are still written at this close: the job's source folder is in the stored
    // history although the script choice was left alone.
    EXPECT_EQ(stored("SourceDir", "01"), tmp.folder("src"));
}

// The program's exit status tells a scheduler that the script did not run.
TEST_F(MainWindowTest, ScriptRunOfAMissingFileClosesWithARefusedOutcome)
{
    auto form = start();
    form->show();

    form->runScriptThenClose((tmp.path() / "missing.nbs").string());

    EXPECT_FALSE(form->isVisible());
    // The missing file is told in one box, and the window closes all the same, so it does not stay
    // open after a failed start by a scheduler.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->scriptOutcome(), nimbra::RunOutcome::Refused);
    EXPECT_EQ(nimbra::exitStatusOf(*form->scriptOutcome()), 2);
}

TEST_F(MainWindowTest, HistoriesTakeEachNewPairAtTheTop)
{
    // The folders are made beforehand so that no run has to ask about creating its destination.
    for (const char* name : {"A", "B", "X", "Y"})
        fs::create_directories(tmp.path() / name);
    auto form = start();
    // A new pair is compared with the top of the list alone. The second A/X adds nothing, B/Y goes
    // above it, and the last A/X is entered again above B/Y although it is further down already,
    // which leaves A, B, A and X, Y, X.
    const std::pair<const char*, const char*> runs[] = {{"A", "X"}, {"A", "X"}, {"B", "Y"}, {"A", "X"}};
    for (auto [source, destination] : runs) {
        prepareJob(*form, (tmp.path() / source).string(), (tmp.path() / destination).string());
        startRun(*form);
    }
    EXPECT_EQ(firstLine(boxes.back().text), "コピーするファイルはありませんでした。");
    EXPECT_EQ(itemsOf(child<QComboBox>(*form, "sourceFolderBox")),
              (std::vector<std::string>{tmp.folder("A"), tmp.folder("B"), tmp.folder("A")}));
    EXPECT_EQ(itemsOf(child<QComboBox>(*form, "destinationFolderBox")),
              (std::vector<std::string>{tmp.folder("X"), tmp.folder("Y"), tmp.folder("X")}));
}

TEST_F(MainWindowTest, StopDuringACopyAbortsWhileTheJobLockHolds)
{
    writeFile(tmp.path() / "src" / "big.bin", std::string(4 << 20, 'x'));
    fs::create_directories(tmp.path() / "dst");
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    // What was available at the moment of the stop. The values are kept and checked after the run,
    // when the widgets themselves are unlocked again.
    struct Locked {
        bool toolBar, startAction, startMenu, options, stop;
    } during{};
    duringTheWalk(*form, [&] {
        // Read before the click on Stop, so that the state is that of a running job and not of one
        // being stopped.
        during = {child<QToolBar>(*form, "toolBar")->isEnabled(), child<QAction>(*form, "startAction")->isEnabled(),
                  child<QAction>(*form, "startMenuItem")->isEnabled(), form->optionsDialog()->isEnabled(),
                  child<QPushButton>(*form, "abortRunButton")->isEnabled()};
        child<QPushButton>(*form, "abortRunButton")->click();
    });

    startRun(*form);

    EXPECT_FALSE(during.toolBar);
    EXPECT_FALSE(during.startAction);
    EXPECT_FALSE(during.startMenu);
    EXPECT_FALSE(during.options);
    EXPECT_TRUE(during.stop);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion, "コピーを中止しました。"}));
    // The abort message has a sound of its own, different from the default sound of a normal end.
    EXPECT_EQ(sounds.back(), Sound::Question);
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty()) << "no partial file is left";
    EXPECT_TRUE(form->logDock()->text().endsWith(QStringLiteral("中止しました。")));
    // A stopped job has entered its folders in the history all the same, so the person can start
    // it again from there.
    EXPECT_EQ(itemsOf(child<QComboBox>(*form, "sourceFolderBox")), (std::vector<std::string>{tmp.folder("src")}));
    // The lock is released, and with no run to stop Stop is unavailable.
    EXPECT_TRUE(child<QToolBar>(*form, "toolBar")->isEnabled());
    EXPECT_TRUE(child<QAction>(*form, "startMenuItem")->isEnabled());
    EXPECT_TRUE(form->optionsDialog()->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*form, "abortRunButton")->isEnabled());
}

TEST_F(MainWindowTest, ClosingDuringACopyAbortsTheJobThenWritesAndCloses)
{
    writeFile(tmp.path() / "src" / "big.bin", std::string(4 << 20, 'x'));
    fs::create_directories(tmp.path() / "dst");
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    bool closedAtOnce = true;
    // Closing during a run is put off: close() returns false, the job is aborted, and the window
    // then closes by itself when the run has ended.
    duringTheWalk(*form, [&] { closedAtOnce = form->close(); });

    startRun(*form);

    EXPECT_FALSE(closedAtOnce) << "the job ends before the window does";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kStartQuestion})) << "no abort message after a close";
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());
    // The settings written by the delayed close hold the folders of the aborted job, just as after
    // a normal exit.
    EXPECT_EQ(stored("SourceDir", "01"), tmp.folder("src"));
    EXPECT_EQ(stored("Selection", "CopyCheck"), "0");
}

// "Yes to all" answers for its run: the box is ticked again when the run ends, so the
// settings written at exit keep it on and the next run asks again.
TEST_F(MainWindowTest, YesToAllTicksTheConfirmationBoxAgainWhenTheRunEnds)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(tmp.path() / "src" / name, name);
    fs::create_directories(tmp.path() / "dst");
    auto form = start();
    form->show();
    prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
    auto* copyCheck = child<QCheckBox>(*form, "confirmCheckBox");
    auto* overwriteOnly = child<QCheckBox>(*form, "overwriteOnlyCheckBox");
    // Undoes what prepareJob() switched off, since this test is about the confirmation dialog.
    copyCheck->setChecked(true);
    overwriteOnly->setChecked(false);  // new files are asked about too
    int questions = 0;
    bool tickedAtTheEnd = true;
    QTimer user;
    // The dialog appears at some point inside startRun(), which does not return until the run is
    // over. A repeating timer looks for it and would also find, and count, any further dialog.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CopyConfirmationDialog*>(w);
            if (dialog && dialog->isVisible()) {
                ++questions;
                // Closes the dialog with the answer for the whole run, so `questions` stays at 1
                // for three files if the answer is kept.
                child<QPushButton>(*dialog, "copyAllButton")->click();
            }
        }
    });
    user.start();
    answer = [&](const NoticeBox& box) {
        // The tick has to come back after the end message, not before it: it is still off here and
        // on once startRun() has returned.
        if (firstLine(box.text) == "処理終了しました。")
            tickedAtTheEnd = copyCheck->isChecked();
        return Answer::Ok;
    };

    startRun(*form);
    user.stop();

    EXPECT_EQ(questions, 1);
    EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_FALSE(tickedAtTheEnd) << "no question for the rest of the run";
    EXPECT_TRUE(copyCheck->isChecked());
    EXPECT_TRUE(overwriteOnly->isEnabled());
    EXPECT_TRUE(form->close());
    EXPECT_EQ(stored("Selection", "CopyCheck"), "1");
}

TEST_F(MainWindowTest, ExitWritesEverySettingAndTheNextStartReadsThemBack)
{
    // Code 5 makes the next start use the stored Left and Top; with another code the position
    // saved below would be written but not taken up.
    storeSettings("[MainFormPos]\nPos=5\n");
    {
        auto form = start();
        form->show();
        child<QCheckBox>(*form, "subfolderCheckBox")->click();
        child<QCheckBox>(*form, "overwriteOnlyCheckBox")->click();
        form->settings().setHistory(History::Source, {"/a/", "/b/"});
        form->settings().setHistory(History::Destination, {"/x/"});
        form->move(120, 80);
        form->resize(520, 450);
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(stored("Selection", "SubDirCopy"), "0");
    EXPECT_EQ(stored("Selection", "OWCheck"), "0");
    EXPECT_EQ(stored("Selection", "NewFileCopy"), "1");
    // No drive was chosen in this window, and the key is still written, with "0".
    EXPECT_EQ(stored("MediaDrive", "Drive"), "0");
    EXPECT_EQ(stored("Option", "Copied"), "1");
    EXPECT_EQ(stored("SourceDir", "02"), "/b/");
    // The destination history has one entry, and the unused places after it are not written at
    // all, not even as empty values.
    EXPECT_EQ(stored("DestDir", "02"), "<absent>");
    EXPECT_EQ(stored("MainFormPos", "Left"), "120");
    EXPECT_EQ(stored("MainFormPos", "Height"), "450");

    // A second window with a session of its own, so what it shows can come only from the file that
    // the first one wrote.
    auto again = start();
    again->show();
    EXPECT_FALSE(child<QCheckBox>(*again, "subfolderCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*again, "createFolderCheckBox")->isEnabled());
    EXPECT_EQ(again->pos(), QPoint(120, 80));
    EXPECT_EQ(again->size(), QSize(520, 450));
    auto* source = child<QComboBox>(*again, "sourceFolderBox");
    EXPECT_EQ(source->currentText(), QStringLiteral("/a/"));
    EXPECT_EQ(itemsOf(source), (std::vector<std::string>{"/a/", "/b/"}));
}

TEST_F(MainWindowTest, RefusedWriteAtExitOffersToCloseWithoutSaving)
{
    os::FaultyFileSystem faulty(*native);
    auto form = start({}, &faulty);
    form->show();
    // Set after the window has started, so that start-up finds a working file system and the exit
    // is the first to be refused.
    faulty.faults.failCreate = [](const std::string&) { return true; };
    faulty.faults.failRename = [](const std::string&) { return true; };

    answer = [](const NoticeBox&) { return Answer::No; };
    EXPECT_FALSE(form->close());  // "stay"
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Confirmation);
    EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
    EXPECT_EQ(boxes[0].text, form->paths().settingsFile + " に書き込めません.\n設定を保存せずに終了しますか?");

    // The default answers Yes to this question, and the same close now goes through although the
    // file system still refuses the write.
    answer = nullptr;  // "close without saving"
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(fs::exists(form->paths().settingsFile));
}

TEST_F(MainWindowTest, UnreadableSettingsFileIsReportedNeverOverwrittenAndTheWindowCloses)
{
    fs::create_directories(settingsFile().parent_path());
    fs::create_directory(settingsFile());  // there, but cannot be read as a file
    auto form = start();
    form->show();
    EXPECT_TRUE(form->close());
    // One box for the start and the close together, so the unreadable file is not reported twice.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, form->paths().settingsFile + " が読めないため、設定は保存しません。");
    EXPECT_TRUE(fs::is_directory(settingsFile()));
}

TEST_F(MainWindowTest, SettingsFolderFailureReportsAndWritesNothing)
{
    os::FaultyFileSystem faulty(*native);
    faulty.faults.failMakeFolder = [](const std::string&) { return true; };
    auto form = start({}, &faulty);

    EXPECT_TRUE(form->startupFailed());
    EXPECT_EQ(sounds, (std::vector<Sound>{Sound::Default}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].text, nimbra::texts::text(nimbra::texts::Id::SettingsFolderFailed));
    EXPECT_TRUE(child<QCheckBox>(*form, "newFileCheckBox")->isChecked()) << "the defaults still load";

    // The file system works again before the close. The file that is still missing afterwards then
    // shows that the window itself gave up saving, not that a write was refused.
    faulty.faults = {};
    form->close();
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(MainWindowTest, LogWindowDocksClosesAndComesBackWhereItWas)
{
    auto form = start();
    form->show();
    CopyLogDock* log = form->logDock();
    auto* dockSite = child<QMainWindow>(*form, "logDockSite");
    auto* menuItem = child<QAction>(*form, "copyLogAction");
    EXPECT_TRUE(log->isVisible());
    EXPECT_FALSE(log->isFloating());
    EXPECT_EQ(dockSite->dockWidgetArea(log), Qt::BottomDockWidgetArea);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("コピーログ"));
    // A line to recognise: it must still be there after the window has been closed and shown
    // again, so closing hides the log and does not empty it.
    log->appendLine("1:/a/b.txt");

    log->close();
    EXPECT_FALSE(log->isVisible());
    EXPECT_FALSE(menuItem->isChecked());
    menuItem->trigger();
    EXPECT_TRUE(log->isVisible());
    EXPECT_FALSE(log->isFloating());
    EXPECT_EQ(log->text(), QStringLiteral("1:/a/b.txt"));

    log->setFloating(true);
    // The same menu item closes and opens the log. Now that it floats it must come back floating,
    // where the docked one before came back docked.
    menuItem->trigger();
    EXPECT_FALSE(log->isVisible());
    EXPECT_FALSE(menuItem->isChecked());
    menuItem->trigger();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->isFloating());
}

TEST_F(MainWindowTest, BrowseButtonsPutOneTrailingSeparator)
{
    auto form = start();
    auto* source = child<QComboBox>(*form, "sourceFolderBox");
    auto* browse = child<QPushButton>(*form, "sourceBrowseButton");
    form->settings().setHistory(History::Source, {"/kept/"});
    QString picked;
    QString title;
    MainWindow::pickFolder = [&](QWidget*, const QString& t, const QString&) {
        title = t;
        return picked;
    };
    // The cases run one after another in the same window. The root and "/data/" already end in a
    // separator and get no second one. The empty pick stands for a cancelled dialog and leaves the
    // "/data/" of the case before, so it has to stay last.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"}, {"/data/表", "/data/表/"}, {"/data/", "/data/"}, {"", "/data/"}};
    for (auto [pick, expected] : cases) {
        picked = QString::fromUtf8(pick);
        browse->click();
        EXPECT_EQ(source->currentText(), QDir::toNativeSeparators(QString::fromUtf8(expected))) << pick;
    }
    EXPECT_EQ(title, QStringLiteral("ﾄﾞﾗｲﾌﾞかﾌｫﾙﾀﾞを選択して下さい。"));
    // A picked folder fills the box but enters the history only with a run.
    EXPECT_EQ(itemsOf(source), (std::vector<std::string>{"/kept/"})) << "the list is not changed";
    EXPECT_EQ(form->settings().text(TextField::SourceFolder),
              QDir::toNativeSeparators(QStringLiteral("/data/")).toStdString());
}

// The system's taskbar entry (the Windows taskbar, a dock's launcher entry) takes the
// run's progress where there is none to show it on, as on a server or in a test.
TEST_F(MainWindowTest, TheSystemsTaskbarProgressIsHarmlessWithoutATaskbar)
{
    auto form = start();
    form->show();
    // Has no expectations on purpose: the test passes when the calls come back without a crash,
    // also where the desktop has no taskbar to talk to.
    const auto taskbar = gui::makeSystemTaskbarProgress();
    taskbar->show(*form, 0.5);
    taskbar->show(*form, 1.0);
    taskbar->hide(*form);
}

// `nimbra SOURCE DEST` shows the two folders, in the system's separators, and starts nothing.
TEST_F(MainWindowTest, FoldersGivenOnTheCommandLineFillTheBoxes)
{
    auto form = start();
    // The first folder has no trailing separator and is shown without one; unlike the browse
    // button, this leaves it as given.
    form->takeFolders(QStringLiteral("/data/表"), QStringLiteral("/media/usb/backup/"));
    EXPECT_EQ(child<QComboBox>(*form, "sourceFolderBox")->currentText(),
              QDir::toNativeSeparators(QStringLiteral("/data/表")));
    EXPECT_EQ(child<QComboBox>(*form, "destinationFolderBox")->currentText(),
              QDir::toNativeSeparators(QStringLiteral("/media/usb/backup/")));
    EXPECT_EQ(form->runState().searchCount, 0) << "no run started";
}

TEST_F(MainWindowTest, FolderPickerOpensAtTheBoxFolderElseAtHome)
{
    fs::create_directories(tmp.path() / pathOf("home/文書"));
    // Points the home folder into the temporary one before the window starts, so neither "~" nor
    // the fallback leads to the home of the person running the test.
    ScopedEnv home(kHomeVariable, nativeText(tmp.path() / "home").c_str());
    auto form = start();
    QString startedAt;
    MainWindow::pickFolder = [&](QWidget*, const QString&, const QString& startFolder) {
        startedAt = startFolder;
        // An empty result is a cancelled pick; the test wants to know just where the picker was
        // opened.
        return QString();
    };
    const std::string homeFolder = nativeText(tmp.path() / "home");
    // An existing folder is opened as it is and "~/" is followed to the home folder. A missing
    // folder and an empty box both open the home folder itself.
    const std::pair<std::string, std::string> cases[] = {
        {tmp.folder("home/文書"), tmp.folder("home/文書")},
        {"~/文書", homeFolder + kSeparator + "文書"},
        {(tmp.path() / "missing").string(), homeFolder},
        {"", homeFolder},
    };
    for (const auto& [typed, expected] : cases) {
        child<QComboBox>(*form, "destinationFolderBox")->setEditText(QString::fromStdString(typed));
        child<QPushButton>(*form, "destinationBrowseButton")->click();
        EXPECT_EQ(startedAt.toStdString(), expected) << typed;
        // The box keeps the typed "~/文書"; the full path is used for opening the picker and not
        // written back.
        EXPECT_EQ(form->settings().text(TextField::DestFolder), typed) << "a cancelled pick changes nothing";
    }
}

TEST_F(MainWindowTest, QtsOwnFolderPickerAndContextMenusSpeakJapanese)
{
    // Makes Qt show its own dialog, built of widgets, whose title and button texts can be read; a
    // native one would offer none of them. The attribute holds for the whole application and is
    // therefore reset below for the tests that follow.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    auto form = start();
    form->show();
    auto* source = child<QComboBox>(*form, "sourceFolderBox");
    source->setEditText(QString::fromStdString(tmp.folder("")));

    QString title, folder;
    QStringList buttons;
    // Fires inside the dialog's own event loop, which the click on the browse button enters.
    // Without the reject() at the end the click would never return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        for (auto* button : dialog->findChildren<QDialogButtonBox*>().value(0)->buttons())
            buttons << button->text();
        dialog->reject();
    });
    child<QPushButton>(*form, "sourceBrowseButton")->click();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    EXPECT_EQ(title, QStringLiteral("ﾄﾞﾗｲﾌﾞかﾌｫﾙﾀﾞを選択して下さい。"));
    EXPECT_EQ(QDir::toNativeSeparators(folder).toStdString(), nativeText(tmp.path()));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("選択(&C)"), QStringLiteral("キャンセル")}));

    // The folder box's and the log window's right-click menus.
    auto* log = child<QPlainTextEdit>(*form, "logText");
    log->setPlainText(QStringLiteral("1:/a/b.txt"));
    // The line edit takes its context menu event itself, while a text view receives it through its
    // viewport, so the event has to be sent there.
    for (QWidget* target : {static_cast<QWidget*>(source->lineEdit()), log->viewport()}) {
        QStringList items;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items << action->text().section(u'\t', 0, 0);  // without the shortcut
            // Closes the menu so that the second round finds its own popup and not this one.
            menu->close();
        });
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();  // the menu pops up without waiting
        EXPECT_TRUE(items.contains(QStringLiteral("コピー(&C)"))) << items.join(u',').toStdString();
        EXPECT_TRUE(items.contains(QStringLiteral("すべてを選択"))) << items.join(u',').toStdString();
    }
}

TEST_F(MainWindowTest, FolderDroppedOnABoxFillsIt)
{
    fs::create_directories(tmp.path() / pathOf("表"));
    writeFile(tmp.path() / "file.txt", "x");
    auto form = start();
    form->show();
    auto* box = child<QComboBox>(*form, "destinationFolderBox");
    box->setEditText(QStringLiteral("/before/"));
    // True when the box takes the drop.
    auto drop = [&](const fs::path& path) {
        QMimeData data;
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(nativeText(path)));
        data.setUrls({url});
        // A file manager sends the address as text along with the URL, and a plain line edit would
        // accept that text. Without it the check that a refused file is not pasted would prove
        // nothing.
        data.setText(url.toString());
        QWidget* target = box->lineEdit();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Qt sends no drop to a widget that has refused the drag on entry, so the drop is left out
        // in the same way.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };

    EXPECT_FALSE(drop(tmp.path() / "file.txt"));
    EXPECT_EQ(box->currentText(), QStringLiteral("/before/")) << "a file is refused, its address not pasted";
    // The folder is entered like a browsed one, with its trailing separator, and it replaces the
    // old text instead of being inserted into it.
    EXPECT_TRUE(drop(tmp.path() / pathOf("表")));
    EXPECT_EQ(box->currentText().toStdString(), tmp.folder("表"));
    EXPECT_EQ(form->settings().text(TextField::DestFolder), tmp.folder("表"));
}

TEST_F(MainWindowTest, EjectDriveIsRestoredEjectedAndSaved)
{
    storeSettings("[MediaDrive]\nDrive=sdc\n");
    FakeDrives drives;
    drives.list = {{"sda", "", {"/"}, false}, {"sdb", "USB", {"/media/usb"}, true}, {"sdc", "", {}, true}};
    // The eject is refused, so that the warning box can be checked; the chosen drive must stay
    // chosen after it.
    drives.result = EjectResult::Busy;
    MainWindowServices services;
    services.drives = &drives;
    auto form = start(services);
    auto* list = child<QComboBox>(*form, "driveBox");
    EXPECT_EQ(list->currentData().toString(), QStringLiteral("sdc"));

    list->setCurrentIndex(1);
    child<QPushButton>(*form, "ejectButton")->click();
    EXPECT_EQ(drives.ejected, (std::vector<std::string>{"sdb"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(boxes[0].text, "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。");
    EXPECT_TRUE(sounds.empty());

    // A medium plugged in later shows when the list opens; the choice stays.
    drives.list.push_back({"sdd", "CARD", {}, true});
    // Opening the list is what asks the service again. The new sdd is then in it, and sdb is still
    // the current entry.
    list->showPopup();
    list->hidePopup();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentData().toString(), QStringLiteral("sdb"));

    form->close();
    EXPECT_EQ(stored("MediaDrive", "Drive"), "sdb");
}

TEST_F(MainWindowTest, EjectWithNoDriveSaysSo)
{
    FakeDrives drives;
    MainWindowServices services;
    services.drives = &drives;
    auto form = start(services);
    child<QPushButton>(*form, "ejectButton")->click();
    // With nothing to choose from, the window answers by itself and does not call the service with
    // an empty name.
    EXPECT_TRUE(drives.ejected.empty());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"取り出すドライブがありません。"}));
}

}  // namespace

namespace {

// The locale variables of an English desktop while it lives; Japanese again after it.
class EnglishLocale {
public:
    EnglishLocale()
    {
        // All four are saved before the first is changed. An unset variable gives a null array,
        // which the destructor uses to unset it again instead of setting it to an empty text.
        for (const char* name : kNames)
            saved_.push_back(qgetenv(name));
        // These three take precedence over LANG, so a Japanese value left in one of them would win
        // over the English one set below.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qunsetenv("LANGUAGE");
        qputenv("LANG", "en_US.UTF-8");
    }
    ~EnglishLocale()
    {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            saved_[i].isNull() ? qunsetenv(kNames[i]) : qputenv(kNames[i], saved_[i]);
        // Restoring the variables does not change the language already chosen, so it is set back
        // here by hand.
        nimbra::texts::setLanguage(nimbra::Language::Japanese);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"};
    // Runs parallel to kNames: the value at an index belongs to the name at the same index.
    std::vector<QByteArray> saved_;
};

TEST_F(MainWindowTest, SpeaksEnglishUnderAnEnglishLocale)
{
    EnglishLocale english;
    // Has to come after the variables are changed and before the window is built, because the
    // window takes its texts while it is being made.
    nimbra::texts::useSystemLanguage();  // as the program does at start-up
    auto form = start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nimbra - copy by comparing dates ver4.0"));
    EXPECT_EQ(child<QCheckBox>(*form, "newFileCheckBox")->text(), QStringLiteral("Copy new files too"));
    EXPECT_EQ(child<QCheckBox>(*form, "overwriteOnlyCheckBox")->text(), QStringLiteral("Ask only before overwriting"));
    EXPECT_EQ(child<QLabel>(*form, "sourceLabel")->text(), QStringLiteral("Source:"));
    EXPECT_EQ(child<QPushButton>(*form, "abortRunButton")->text(), QStringLiteral("Stop"));
    EXPECT_EQ(child<QLabel>(*form, "mainLabel")->text(), QStringLiteral("Choose the folders to copy."));
    EXPECT_EQ(child<QAction>(*form, "startAction")->text(), QStringLiteral("Start"));
    EXPECT_EQ(form->statusText(StatusPanel::CopyCount), QStringLiteral("Copied:"));
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&Copy", "&Settings", "&Help"}));

    // The run's messages and the log window's field names too.
    writeFile(tmp.path() / "src/a.txt", "a", localTime(2010, 1, 1));
    // The destination folder does not exist, which brings up the question about creating it; the
    // default answer is Yes. The confirmation stays on here, but no dialog opens for a.txt, since
    // with the overwrite-only switch on a new file is copied without asking.
    form->settings().setText(TextField::SourceFolder, (tmp.path() / "src").string());
    form->settings().setText(TextField::DestFolder, (tmp.path() / "dst").string());
    child<QAction>(*form, "startAction")->trigger();
    std::vector<std::string> texts;
    for (const NoticeBox& box : boxes)
        texts.push_back(firstLine(box.text));
    EXPECT_EQ(
        texts,
        (std::vector<std::string>{"The destination folder does not exist. Create it?", "Start copying?", "Done."}));
    EXPECT_NE(child<QPlainTextEdit>(*form, "logText")->toPlainText().indexOf(QStringLiteral(",Size:1,Date:")), -1);
}

// Counts of a long run at the default width: each panel shows its whole text.
TEST_F(MainWindowTest, StatusPanelsKeepTheirCountsWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "panel widths depend on font metrics that differ under Wine; checked on Linux";
#endif
    for (bool english : {false, true}) {
        // Filled on the English pass only. The window is declared after it and so is destroyed
        // first, before the locale goes back to Japanese.
        std::optional<EnglishLocale> locale;
        if (english)
            locale.emplace();
        nimbra::texts::useSystemLanguage();
        auto form = start();
        form->show();
        form->setStatusText(StatusPanel::SearchCount,
                            QString::fromStdString(texts::format(texts::Id::StatusSearch, {"2000000"})));
        // The file name may be cut short when space is tight, so its panel is not among those
        // checked below; the long name is there to press on the others.
        form->setStatusText(StatusPanel::FileName, QStringLiteral("a-long-file-name-of-many-characters.txt"));
        form->setStatusText(StatusPanel::FileSize,
                            QString::fromStdString(texts::format(texts::Id::StatusSize, {" 1,234,567,890"})));
        form->setStatusText(StatusPanel::CopyCount,
                            QString::fromStdString(texts::format(texts::Id::StatusCopied, {"2000000"})));
        QApplication::processEvents();
        for (const char* name : {"searchCountPanel", "fileSizePanel", "copyCountPanel"}) {
            auto* panel = child<QLabel>(*form, name);
            // The size hint is the width the whole text needs, so a panel at least that wide cuts
            // nothing off.
            EXPECT_GE(panel->width(), panel->sizeHint().width()) << panel->text().toStdString();
        }
        // The window may not buy the space for the counts by growing wide.
        EXPECT_LE(form->width(), 520);
    }
    // Both passes are over and the variables are as before, so this reads the language again for
    // the tests that follow.
    nimbra::texts::useSystemLanguage();
}

// Every text a person meets in a run with a copy, a skip, a failure and an abort, from the
// window, its menus, its dialogs and its log, is in the one language chosen.
TEST_F(MainWindowTest, OneLanguageAtATime)
{
    // True for a single Japanese character: hiragana and katakana, the common kanji, half-width
    // katakana, or full-width signs. The half-width range matters, as several of the Japanese
    // texts are written in it.
    auto japaneseIn = [](const QString& text) {
        for (QChar c : text)
            if ((c.unicode() >= 0x3040 && c.unicode() <= 0x30ff) || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
                || (c.unicode() >= 0xff61 && c.unicode() <= 0xff9f) || (c.unicode() >= 0xff01 && c.unicode() <= 0xff1f))
                return true;
        return false;
    };
    // The Japanese texts' own Latin words, as the program has always had them.
    const QStringList latinInJapanese = {"OK", "Nimbra", "ver", "bytes", "Bytes"};
    // Looks at runs of Latin letters and lets the listed words through. "ver4.0" gives the word
    // "ver" and passes, while one other word is enough to make the text English.
    auto englishIn = [&](const QString& text) {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (auto it = word.globalMatch(text); it.hasNext();)
            if (!latinInJapanese.contains(it.next().captured()))
                return true;
        return false;
    };
    for (bool english : {false, true}) {
        std::optional<EnglishLocale> locale;
        if (english)
            locale.emplace();
        nimbra::texts::useSystemLanguage();
        boxes.clear();
        // Clears what the pass before copied; files already present at the destination would be up
        // to date and give the second pass fewer kinds of log lines.
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src" / "a.txt", "a", localTime(2024, 3, 1));
        writeFile(tmp.path() / "src" / "n.txt", "n", localTime(2020, 1, 1));
        writeFile(tmp.path() / "dst" / "n.txt", "edited", localTime(2024, 3, 1));
        writeFile(tmp.path() / "src" / "big.bin", std::string(4 << 20, 'x'));
        auto form = start();
        form->show();
        prepareJob(*form, (tmp.path() / "src").string(), (tmp.path() / "dst").string());
        std::vector<QString> texts;
        auto collect = [&](QWidget& top) {
            texts.push_back(top.windowTitle());
            for (QLabel* label : top.findChildren<QLabel*>())
                texts.push_back(label->text());
            for (QAbstractButton* button : top.findChildren<QAbstractButton*>())
                texts.push_back(button->text());
            // An action that is hidden is never read by a person, so its text is left out.
            for (QAction* action : top.findChildren<QAction*>())
                if (action->isVisible())
                    texts.push_back(action->text());
            for (QMenu* menu : top.findChildren<QMenu*>())
                texts.push_back(menu->title());
        };
        // The window and the options are read before the run. What the run itself says comes
        // afterwards from the log window and the recorded boxes.
        collect(*form);
        collect(*form->optionsDialog());
        duringTheWalk(*form, [&] { child<QPushButton>(*form, "abortRunButton")->click(); });
        startRun(*form);
        const QStringList lines = form->logDock()->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            texts.push_back(line);
        for (const NoticeBox& box : boxes)
            texts.push_back(QString::fromStdString(box.text));
        QStringList paths;  // longest first, so that each goes whole
        // The order matters. If the folder were removed first, "…/src/a.txt" would leave "/a.txt",
        // and its letters would count as English words in a Japanese text. The empty name gives
        // the folder with its separator, and the bare folders come last.
        for (const char* folder : {"src", "dst"})
            for (const char* name : {"a.txt", "n.txt", "big.bin", ""})
                paths << QString::fromStdString((tmp.path() / folder).string()) + QDir::separator() + name;
        paths << QString::fromStdString((tmp.path() / "src").string())
              << QString::fromStdString((tmp.path() / "dst").string());
        for (QString text : texts) {
            for (const QString& path : paths)
                text.remove(path);
            // A Japanese menu text carries its access key as a Latin letter, which would otherwise
            // be taken for an English word: "操作(&S)" becomes "操作".
            text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));  // the access keys, "操作(&S)"
            if (english)
                EXPECT_FALSE(japaneseIn(text)) << text.toStdString();
            else
                EXPECT_FALSE(englishIn(text)) << text.toStdString();
        }
    }
    nimbra::texts::useSystemLanguage();
}

}  // namespace
