#pragma once

#include "core/run/CopyRun.h"
#include "core/run/Session.h"
#include "gui/GuiUiPort.h"
#include "gui/SettingsBinder.h"
#include "gui/StatusPanel.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QStyle>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class StartupPositionDialog;
class CopyLogDock;
class OptionsDialog;

namespace nimbra::os {
class DriveService;
}  // namespace nimbra::os
namespace nimbra::gui {
class TaskbarProgress;
}  // namespace nimbra::gui

// Names the program for the desktop and points Qt at the system icon theme.
void prepareApplication();

// What the main window works with besides the session; tests replace the parts they
// need to see.
struct MainWindowServices {
    nimbra::os::DriveService* drives = nullptr;       // no eject drives when null
    nimbra::gui::TaskbarProgress* taskbar = nullptr;  // no progress on the taskbar when null
    std::function<QList<QRect>()> screens;            // the system's when empty; the primary first
    QString autostartPlace;                           // where the desktop start entry goes; the system's when empty
};

// How a run that nobody watched went, for the notification that tells it.
struct UnattendedRun {
    nimbra::RunOutcome outcome = nimbra::RunOutcome::Completed;
    nimbra::RunNumbers numbers;
    UnattendedReport report;
    std::string logFile;  // the log file the run wrote, empty when it wrote none
};

// The main window: the folder pair and main switches of the settings model, the
// commands, the progress display and the dock site of the copy log window. Its
// controls mirror the settings model both ways; the model owns the handlers and the
// enabled flags. It runs the copy run on the session it is given, which outlives it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(nimbra::Session& session, MainWindowServices services = {});
    ~MainWindow() override;

    // The settings folder could not be made: the program ends without showing the
    // window or writing any setting.
    bool startupFailed() const { return startupFailed_; }

    nimbra::CopySettings& settings() { return session_.settings(); }
    nimbra::RunState& runState() { return session_.state(); }
    CopyLogDock* logDock() const { return logDock_; }
    OptionsDialog* optionsDialog() const { return optionsDialog_; }
    const nimbra::SettingsPaths& paths() const { return session_.settingsPaths(); }

    // What a run shows and locks.
    void setStatusText(nimbra::StatusPanel panel, const QString& text);
    QString statusText(nimbra::StatusPanel panel) const;
    void setGauge(int percent);
    // The run as a whole: entries searched against those of the folders listed so far.
    void setRunProgress(std::int64_t searched, std::int64_t found);
    void setJobLock(bool locked);
    // The user closed the window while a job ran; the job is being aborted.
    bool closeRequested() const { return closeRequested_; }

    // The folder picker behind the 参照 buttons, opened at `startFolder`; tests replace it.
    // Gives the chosen folder, or an empty text when cancelled.
    static std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)> pickFolder;

    // `nimbra SOURCE DEST`: the two boxes take the folders; the person still starts the run.
    void takeFolders(const QString& source, const QString& destination);
    void start();
    // The start command with nobody to ask (the companion's runs): no box, no question; a
    // destination gone or on another disk is refused. Nothing while a run is going.
    std::optional<UnattendedRun> runUnattended();
    bool runActive() const { return runActive_; }
    // The companion's window: closing it hides it, and the program goes on in the tray.
    void setClosesToTray(bool closesToTray) { closesToTray_ = closesToTray; }
    // While hidden and not running a job, takes the settings as the file holds them now:
    // the window of another start may have saved others since this one wrote its own as it
    // hid. Shown, the window holds the person's own choices, and a running job reads its own.
    void reloadSavedSettingsWhileHidden();
    // Runs the jobs of a script file as the start command does in script mode, then
    // closes the window. The stored script choice is put back before the settings are
    // written.
    void runScriptThenClose(const std::string& path);
    // How the last runScriptThenClose run ended, for the program's exit status.
    std::optional<nimbra::RunOutcome> scriptOutcome() const { return scriptOutcome_; }
    void requestStop();
    void exitProgram();
    void chooseStartupPosition();
    void openOptions();
    void openAutomaticBackup();
    void showCopyLog(bool checked);
    void ejectDrive();
    // A folder with exactly one trailing separator, or an empty text.
    QString browseFolder(const QString& startFolder);

signals:
    // A run has ended and the window shows its last state; the run's closing box, if any,
    // has been answered.
    void runEnded();
    // The window has closed for good: the settings are written and the program may end.
    void closed();
    // The automatic backup dialog was closed with OK.
    void companionSettingsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    bool saveSettingsForExit();
    void initialise();
    QIcon iconOf(const char* themeName, QStyle::StandardPixmap fallback) const;
    void createActions();
    void createMenus();
    QWidget* createToolBar();
    QWidget* createMainPanel();
    QWidget* createFolderRows();
    QWidget* createDriveFrame();
    QWidget* createStatusArea();
    QWidget* createLogDockSite();
    void createLogDock();
    void showRunReports();
    void clearRunDisplay();
    std::optional<nimbra::RunOutcome> runOnce();

    void loadMediaDrive();
    // Lists the system's drives and selects `wanted` when it is still removable.
    void fillDriveList(const std::string& wanted);
    std::string selectedDrive() const;
    void browseInto(nimbra::TextField field);
    // The folder typed in the box, "~" standing for the home folder, when it exists; else
    // the home folder.
    QString pickerStartFolder(nimbra::TextField field) const;
    bool isFolder(const QString& path) const;

    nimbra::Session& session_;
    MainWindowServices services_;
    nimbra::gui::SettingsBinder binder_{session_.settings()};
    GuiUiPort ui_{this, [this] { return closeRequested_; }};
    std::optional<nimbra::CopyRun> run_{std::in_place, session_, ui_};

    bool showExtraCommands_ = false;
    bool startupFailed_ = false;
    bool centreWhenShown_ = false;
    bool shownOnce_ = false;
    bool runActive_ = false;
    bool closeRequested_ = false;
    bool closesToTray_ = false;
    struct ScriptChoice {
        bool on;
        std::string path;
    };
    std::optional<ScriptChoice> scriptToRestore_;  // set during a runScriptThenClose run
    std::optional<nimbra::RunOutcome> scriptOutcome_;

    QAction* exitAction_ = nullptr;
    QAction* startAction_ = nullptr;
    QAction* startupPositionAction_ = nullptr;
    QAction* optionsAction_ = nullptr;
    QAction* copyLogAction_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* optionsMenuItem_ = nullptr;

    QToolBar* toolBar_ = nullptr;
    QToolButton* optionsToolButton_ = nullptr;
    QWidget* mainPanel_ = nullptr;
    QComboBox* sourceFolderBox_ = nullptr;
    QComboBox* driveBox_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* overallProgressLabel_ = nullptr;
    QPushButton* abortRunButton_ = nullptr;
    QLabel* statusPanels_[nimbra::kStatusPanelCount] = {};
    QMainWindow* logDockSite_ = nullptr;

    OptionsDialog* optionsDialog_ = nullptr;
    StartupPositionDialog* startupPositionDialog_ = nullptr;
    CopyLogDock* logDock_ = nullptr;
};
