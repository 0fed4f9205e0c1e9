/*
 * Builds the main window, ties its controls to the session's settings and drives copy runs from
 * it. The constructor makes the actions first, then the menus and bands that use them, then loads
 * the saved state, and connects the run's reports last, once the log dock exists. Attended,
 * unattended and script runs all pass through runOnce, where runActive_ keeps a second run out
 * while events are handled during the first. Closing is tied to that: closeEvent turns a close
 * during a run into a stop request, and runOnce closes the window again when the run has ended.
 * Settings are written on the way out, or before the window hides to the tray.
 */
#include "gui/MainWindow.h"

#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/media/Drives.h"
#include "core/run/Schedule.h"
#include "gui/AutomaticBackupDialog.h"
#include "gui/CopyLogDock.h"
#include "gui/DesktopIntegration.h"
#include "gui/EjectAction.h"
#include "gui/FileTypeIcon.h"
#include "gui/MessageBoxes.h"
#include "gui/OptionsDialog.h"
#include "gui/StartIcon.h"
#include "gui/StartupPositionDialog.h"
#include "gui/TaskbarProgress.h"
#include "gui/UiText.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using nimbra::Control;
using nimbra::History;
using nimbra::Switch;
using nimbra::TextField;
using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

constexpr QSize kCreatedSize(470, 482);
constexpr QSize kMinimumSize(470, 400);
constexpr QSize kSpeedButtonSize(68, 52);
constexpr int kToolBarHeight = 59;
constexpr int kIndent = 20;
// This array and the two below are indexed by the numeric value of StatusPanel, as setStatusText
// casts the panel to an index into the labels made from them. Their order must follow that enum,
// and clearRunDisplay relies on kStatusPanelCount being no more than their length.
constexpr int kStatusWidths[4] = {80, 100, 100, 50};
constexpr Id kStatusInitial[4] = {Id::StatusSearchInitial, Id::StatusNameInitial, Id::StatusSizeInitial,
                                  Id::StatusCountInitial};
constexpr const char* kStatusPanelNames[4] = {"searchCountPanel", "fileNamePanel", "fileSizePanel", "copyCountPanel"};

QString overallText(int percent)
{
    return QString::fromStdString(nimbra::texts::format(Id::OverallProgress, {std::to_string(percent)}));
}

QFont mainWindowFont()
{
    // The Japanese Windows face first; elsewhere the Japanese forms of the CJK faces,
    // which a plain fallback might take from a Chinese face.
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
    font.setPixelSize(12);
    return font;
}

// The drive list reads the system's drives again each time it opens, so that a medium
// plugged in after start-up can be chosen.
class DriveComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeOpening;

    void showPopup() override
    {
        // The refill has to happen before the base class opens the list, so that the popup is
        // built from the new items.
        if (beforeOpening)
            beforeOpening();
        QComboBox::showPopup();
    }
};

QString driveCaption(const nimbra::DriveInfo& drive)
{
    // A device "/dev/sr0" labelled "BACKUP" and mounted at "/mnt/a" and "/mnt/b" reads "/dev/sr0
    // [BACKUP] /mnt/a". This is display text only: fillDriveList stores the bare device as the
    // item's data, and the other methods read that.
    QString caption = QString::fromStdString(drive.device);
    if (!drive.label.empty())
        caption += QStringLiteral(" [%1]").arg(QString::fromStdString(drive.label));
    if (!drive.mountPoints.empty())
        caption += QLatin1Char(' ') + QString::fromStdString(drive.mountPoints.front());
    return caption;
}

// A folder with exactly one trailing separator.
QString withOneSeparator(const QString& path)
{
    QString folder = QDir::toNativeSeparators(path);
    // "/data//" is cut to "/data" and gets its separator back below. The size test stops at one
    // character, so the root "/" is kept and returned as it is. An empty path would come out as a
    // lone separator, so callers have to rule it out first.
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// A menu item that offers an action under a name of its own, so that the action's
// toolbar button and its menu item can each be found by name.
QAction* menuItemFor(QAction* action, const char* name, QMenu* menu)
{
    auto* item = menu->addAction(action->icon(), action->text());
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    // Only the enabled state follows the action, and only from its next change on; text and icon
    // are copied once. This is how the start menu item greys out when setJobLock disables
    // startAction_. With the item as context, the connection ends when the item is deleted.
    QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    return item;
}

}  // namespace

// Shared by all main windows and replaceable, since browseFolder calls the picker only through
// this variable. A replacement must return an empty string when nothing was chosen.
std::function<QString(QWidget*, const QString&, const QString&)> MainWindow::pickFolder =
    nimbra::gui::pickFolderWithDialog;

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Nimbra"));
    QApplication::setApplicationVersion(QStringLiteral(NIMBRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("nimbra"));
    // Comes before the question about the language below, which decides whether Qt's own
    // translation is loaded.
    nimbra::texts::useSystemLanguage();
    if (nimbra::texts::language() == nimbra::Language::Japanese)
        nimbra::gui::loadQtTranslation();
    // The theme has to be set up before the window icon is looked up in it on the next line.
    nimbra::gui::setUpIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("nimbra")));
}

MainWindow::MainWindow(nimbra::Session& session, MainWindowServices services)
    : session_(session), services_(std::move(services))
{
    // initialise and showEvent call this without a test, and calling an empty std::function
    // throws, so a default is filled in before anything else.
    if (!services_.screens)
        services_.screens = screenGeometries;

    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(uiText(Id::WindowTitle));
    setFont(mainWindowFont());
    // The actions come first: the menus and the toolbar below take their pointers.
    createActions();
    createMenus();
    auto* centralPanel = new QWidget(this);
    centralPanel->setObjectName(QStringLiteral("centralPanel"));
    auto* bands = new QVBoxLayout(centralPanel);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(createToolBar());
    bands->addWidget(createMainPanel());
    bands->addWidget(createStatusArea());
    // The only band with a stretch factor: the main panel and the status area have a fixed height
    // policy, so extra window height goes to the log.
    bands->addWidget(createLogDockSite(), 1);
    setCentralWidget(centralPanel);
    setMinimumSize(kMinimumSize);
    resize(kCreatedSize);

    // The bindings are made while the panels are built, so this has to wait until all of them
    // exist.
    binder_.loadAll();

    // The long-lived windows, in the order their loading steps read the settings file.
    initialise();
    optionsDialog_ = new OptionsDialog(session_.settings(), this);
    session_.savedSettings().loadOptions(session_.settings());
    startupPositionDialog_ = new StartupPositionDialog(session_.savedSettings(), this);
    // The dock is created before showRunReports, which connects signals straight to it; a
    // connection to a null receiver would fail.
    createLogDock();
    showRunReports();
    // Where typing starts; the toolbar's buttons take no focus, so that a stray key cannot quit.
    sourceFolderBox_->setFocus();
}

MainWindow::~MainWindow()
{
    // The run ends first: it waits for what a stopped job left running and tells a failed
    // checkpoint while the windows it reports into still exist. The windows call back into
    // this one: they go next, while this window's parts still exist.
    run_.reset();
    // Left to the base class, the children would be deleted only after this class's members are
    // gone. Only direct children are listed, as each deletes its own children; listing those too
    // would delete them twice. The list is a separate copy, so it stays intact while the deletions
    // change the window's child list.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::initialise()
{
    nimbra::CopySettings& settings = session_.settings();
    nimbra::AppSettings& saved = session_.savedSettings();
    session_.state().stop.clear();
    session_.state().copyCount = 0;
    showExtraCommands_ = false;
    settings.setEnabled(Control::StopButton, false);
    progressBar_->setValue(0);

    if (!nimbra::prepareSettingsFolder(session_.fileSystem(), session_.settingsPaths())) {
        nimbra::reportSettingsFolderFailure(ui_);
        // Start-up goes on, so the window still appears, but the flag makes closeEvent let it go
        // without writing any settings.
        startupFailed_ = true;
    }

    saved.loadMainSwitches(settings);
    loadMediaDrive();
    // The returned flag is only kept here. The centring itself waits for the first showEvent,
    // which uses the size the window has by then.
    centreWhenShown_ = placeMainWindow(*this, saved.readMainWindowPosition(), services_.screens());
    // showExtraCommands_ was set to false above, so the toolbar's options button and the help menu
    // start hidden. The options menu item is a separate action and has to be shown on its own.
    optionsToolButton_->setVisible(showExtraCommands_);
    helpMenu_->menuAction()->setVisible(showExtraCommands_);
    // The log file, the filters and script mode are set nowhere else, so the menu always offers them.
    optionsMenuItem_->setVisible(true);
    saved.loadFolderHistory(settings);
}

// ---- building the window ----

// The desktop's own picture where its theme has one, Qt's built-in one otherwise.
QIcon MainWindow::iconOf(const char* themeName, QStyle::StandardPixmap fallback) const
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), style()->standardIcon(fallback));
}

void MainWindow::createActions()
{
    // Each action gets an object name of its own, and the window as its parent, which deletes it.
    auto makeAction = [this](const char* name, const QString& caption, const QIcon& icon) {
        auto* action = new QAction(icon, caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    exitAction_ =
        makeAction("exitAction", uiText(Id::ActionQuit), iconOf("application-exit", QStyle::SP_DialogCloseButton));
    startAction_ = makeAction("startAction", uiText(Id::ActionStart), nimbra::gui::startIcon());
    startupPositionAction_ = makeAction("startupPositionAction", uiText(Id::ActionStartupPosition),
                                        iconOf("preferences-desktop", QStyle::SP_DesktopIcon));
    optionsAction_ = makeAction("optionsAction", uiText(Id::ActionOptions),
                                iconOf("preferences-system", QStyle::SP_FileDialogDetailedView));
    connect(exitAction_, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(startAction_, &QAction::triggered, this, &MainWindow::start);
    connect(startupPositionAction_, &QAction::triggered, this, &MainWindow::chooseStartupPosition);
    connect(optionsAction_, &QAction::triggered, this, &MainWindow::openOptions);
}

void MainWindow::createMenus()
{
    QMenu* operationMenu = menuBar()->addMenu(uiText(Id::MenuOperation));
    operationMenu->setObjectName(QStringLiteral("operationMenu"));
    menuItemFor(startAction_, "startMenuItem", operationMenu);
    operationMenu->addSeparator();
    copyLogAction_ = operationMenu->addAction(uiText(Id::MenuShowLog));
    copyLogAction_->setObjectName(QStringLiteral("copyLogAction"));
    copyLogAction_->setCheckable(true);
    // Matches the first showEvent, which shows the log without going through this action.
    copyLogAction_->setChecked(true);
    // Connected to triggered, not toggled: setChecked does not emit triggered, so unticking the
    // item when the dock is closed does not call showCopyLog again.
    connect(copyLogAction_, &QAction::triggered, this, &MainWindow::showCopyLog);
    operationMenu->addSeparator();
    menuItemFor(exitAction_, "exitMenuItem", operationMenu);

    QMenu* settingsMenu = menuBar()->addMenu(uiText(Id::MenuSettings));
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    menuItemFor(startupPositionAction_, "startupPositionMenuItem", settingsMenu);
    optionsMenuItem_ = menuItemFor(optionsAction_, "optionsMenuItem", settingsMenu);
    QAction* automaticBackup = settingsMenu->addAction(uiText(Id::MenuAutomaticBackup));
    automaticBackup->setObjectName(QStringLiteral("automaticBackupMenuItem"));
    connect(automaticBackup, &QAction::triggered, this, &MainWindow::openAutomaticBackup);

    helpMenu_ = menuBar()->addMenu(uiText(Id::MenuHelp));
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    helpMenu_->addAction(uiText(Id::MenuHelpContents));
    helpMenu_->addAction(uiText(Id::MenuAbout));
}

QWidget* MainWindow::createToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    // The buttons are 52 high and the row adds a margin of 2 above and below, so 56 of these 59
    // pixels are taken; taller buttons need a taller bar.
    toolBar_->setFixedHeight(kToolBarHeight);

    auto* toolBarPanel = new QWidget(toolBar_);
    toolBarPanel->setObjectName(QStringLiteral("toolBarPanel"));
    auto* row = new QHBoxLayout(toolBarPanel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    auto speedButton = [&](const char* name, QAction* action) {
        auto* button = new QToolButton(toolBarPanel);
        button->setObjectName(QString::fromLatin1(name));
        // The default action gives the button its icon, caption and enabled state and receives its
        // clicks, so the button needs no connection of its own.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(kSpeedButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        return button;
    };
    speedButton("exitToolButton", exitAction_);
    speedButton("startToolButton", startAction_);
    optionsToolButton_ = speedButton("optionsToolButton", optionsAction_);
    row->addStretch();
    toolBar_->addWidget(toolBarPanel);
    return toolBar_;
}

QWidget* MainWindow::createMainPanel()
{
    mainPanel_ = new QWidget(this);
    mainPanel_->setObjectName(QStringLiteral("mainPanel"));
    mainPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt disables every widget inside a disabled parent, so this one control shuts off the
    // folders, the check boxes and the drive row together. Each box keeps its own enabled setting,
    // which counts again once the panel is enabled. The stop button sits in the status area,
    // outside this panel, and is not affected.
    binder_.bindEnabled(mainPanel_, Control::MainPanel);
    auto* column = new QVBoxLayout(mainPanel_);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(1);

    auto* mainLabel = new QLabel(mainPanel_);
    mainLabel->setObjectName(QStringLiteral("mainLabel"));
    binder_.bind(mainLabel, TextField::MainLabel);
    column->addWidget(mainLabel);
    column->addWidget(createFolderRows());

    // Each box gets two separate bindings: its tick belongs to a Switch, its enabled state to a
    // Control. The rows appear in the order of the calls below, and the indent sets a box visibly
    // under the one before it.
    auto checkBox = [&](const char* name, Id caption, Switch which, Control control, int indent) {
        auto* box = new QCheckBox(uiText(caption), mainPanel_);
        box->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        row->addWidget(box);
        column->addLayout(row);
        binder_.bind(box, which);
        binder_.bindEnabled(box, control);
    };
    checkBox("newFileCheckBox", Id::CheckNewFiles, Switch::NewFileCopy, Control::NewFile, 0);
    checkBox("subfolderCheckBox", Id::CheckSubfolders, Switch::SubDirCopy, Control::SubFolder, 0);
    checkBox("createFolderCheckBox", Id::CheckCreateFolders, Switch::CreateSubDir, Control::CreateFolder, kIndent);
    checkBox("confirmCheckBox", Id::CheckConfirm, Switch::CopyCheck, Control::CopyCheck, 0);
    checkBox("overwriteOnlyCheckBox", Id::CheckConfirmOverwriteOnly, Switch::OWCheck, Control::OWCheck, kIndent);

    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(createDriveFrame());
    driveRow->addStretch();
    column->addLayout(driveRow);
    return mainPanel_;
}

QWidget* MainWindow::createFolderRows()
{
    auto* folderFrame = new QFrame(mainPanel_);
    folderFrame->setObjectName(QStringLiteral("folderFrame"));
    folderFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* grid = new QGridLayout(folderFrame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    auto folderRow = [&](int row, const char* labelName, Id caption, const char* boxName, const char* buttonName,
                         TextField field, History history, Control control) {
        auto* label = new QLabel(uiText(caption), folderFrame);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* box = new QComboBox(folderFrame);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEditable(true);
        // The combo box must not add typed text to its list by itself, since the list is bound to
        // the folder history.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The width hint comes from the fixed length of 10 characters instead of the longest
        // entry, so a long path in the history cannot force the window wider.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        auto* browse = new QPushButton(iconOf("folder-open", QStyle::SP_DirOpenIcon), uiText(Id::Browse), folderFrame);
        browse->setObjectName(QString::fromLatin1(buttonName));
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(browse, row, 2);
        binder_.bind(box, field);
        binder_.bindHistory(box, history);
        binder_.bindEnabled(box, control);
        // The field is captured by value because the click comes long after folderRow has returned
        // and its parameters are gone.
        connect(browse, &QPushButton::clicked, this, [this, field] { browseInto(field); });
        nimbra::gui::acceptFolderDrops(
            *box, [this](const QString& path) { return isFolder(path); },
            [this, field](const QString& path) {
                // The folder goes into the settings, as in browseInto, not into the box; the box
                // is bound to the same field.
                session_.settings().setText(field, withOneSeparator(path).toStdString());
            });
        return box;
    };
    sourceFolderBox_ = folderRow(0, "sourceLabel", Id::LabelSource, "sourceFolderBox", "sourceBrowseButton",
                                 TextField::SourceFolder, History::Source, Control::SourceBox);
    folderRow(1, "destinationLabel", Id::LabelDestination, "destinationFolderBox", "destinationBrowseButton",
              TextField::DestFolder, History::Destination, Control::DestBox);
    return folderFrame;
}

QWidget* MainWindow::createDriveFrame()
{
    auto* frame = new QFrame(mainPanel_);
    frame->setObjectName(QStringLiteral("driveFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 4, 4, 4);
    auto* drives = new DriveComboBox(frame);
    // The current choice is read into a string before fillDriveList runs and clears the box, so
    // reopening the list asks for the same drive again.
    drives->beforeOpening = [this] { fillDriveList(selectedDrive()); };
    driveBox_ = drives;
    driveBox_->setObjectName(QStringLiteral("driveBox"));
    driveBox_->setMinimumWidth(160);
    auto* ejectButton = new QPushButton(iconOf("media-eject", QStyle::SP_DriveCDIcon), uiText(Id::EjectButton), frame);
    ejectButton->setObjectName(QStringLiteral("ejectButton"));
    connect(ejectButton, &QPushButton::clicked, this, &MainWindow::ejectDrive);
    row->addWidget(driveBox_);
    row->addWidget(ejectButton);
    return frame;
}

QWidget* MainWindow::createStatusArea()
{
    auto* statusArea = new QWidget(this);
    statusArea->setObjectName(QStringLiteral("statusArea"));
    statusArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(statusArea);
    column->setContentsMargins(4, 2, 4, 0);
    column->setSpacing(2);

    auto* row = new QHBoxLayout;
    progressBar_ = new QProgressBar(statusArea);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    QPalette blue = progressBar_->palette();
    blue.setColor(QPalette::Highlight, QColor(0, 0, 255));
    progressBar_->setPalette(blue);
    abortRunButton_ =
        new QPushButton(iconOf("process-stop", QStyle::SP_BrowserStop), uiText(Id::StopButton), statusArea);
    abortRunButton_->setObjectName(QStringLiteral("abortRunButton"));
    // The button follows the StopButton control, which initialise switches off through the
    // settings, so code that wants to change it goes through the settings too.
    binder_.bindEnabled(abortRunButton_, Control::StopButton);
    connect(abortRunButton_, &QPushButton::clicked, this, &MainWindow::requestStop);
    // Beside the file's gauge, how far the whole run is.
    overallProgressLabel_ = new QLabel(statusArea);
    overallProgressLabel_->setObjectName(QStringLiteral("overallProgressLabel"));
    overallProgressLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text, the one for 100, is reserved from the start, so the progress bar
    // beside it does not change width as the percentage gains digits.
    overallProgressLabel_->setMinimumWidth(overallProgressLabel_->fontMetrics().horizontalAdvance(overallText(100))
                                           + 4);
    row->addWidget(progressBar_, 1);
    row->addWidget(overallProgressLabel_);
    row->addWidget(abortRunButton_);
    column->addLayout(row);

    auto* statusBar = new QStatusBar(statusArea);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(uiText(kStatusInitial[i]), statusBar);
        label->setObjectName(QString::fromLatin1(kStatusPanelNames[i]));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The counts grow with their text, never cut; the file name takes what they leave.
        label->setMinimumWidth(kStatusWidths[i]);
        if (i == static_cast<int>(nimbra::StatusPanel::FileName)) {
            // Ignored drops the label's own size hint, so a long file name cannot push the window
            // wider. The stretch of 1 gives it the remaining space, and the minimum width set
            // above still holds.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            statusBar->addWidget(label, 1);
        } else {
            label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            statusBar->addWidget(label);
        }
        statusPanels_[i] = label;
    }
    column->addWidget(statusBar);
    return statusArea;
}

QWidget* MainWindow::createLogDockSite()
{
    // A main window of its own inside this one: the dock site the log window docks into,
    // below the progress area, and can be dragged out of and back onto.
    logDockSite_ = new QMainWindow(this, Qt::Widget);
    logDockSite_->setObjectName(QStringLiteral("logDockSite"));
    logDockSite_->setDockOptions(QMainWindow::AnimatedDocks);
    return logDockSite_;
}

void MainWindow::createLogDock()
{
    logDock_ = new CopyLogDock(logDockSite_);
    // The dock is neither placed nor shown yet; the first showEvent adds it to the dock site and
    // shows it.
    logDock_->hide();
    // Keeps the menu tick true when the log is closed by its own means rather than through the
    // menu.
    connect(logDock_, &CopyLogDock::closed, this, [this] { copyLogAction_->setChecked(false); });
}

// ---- what the run shows ----

void MainWindow::showRunReports()
{
    // The port emits these on the interface thread, where the receivers live too, so each slot has
    // run before the emit returns. That is why the widgets are already up to date when the port
    // calls showPending just before it opens a box.
    connect(&ui_, &GuiUiPort::statusTextShown, this, &MainWindow::setStatusText);
    connect(&ui_, &GuiUiPort::gaugeShown, this, &MainWindow::setGauge);
    connect(&ui_, &GuiUiPort::runProgressShown, this, &MainWindow::setRunProgress);
    connect(&ui_, &GuiUiPort::jobLockChanged, this, &MainWindow::setJobLock);
    connect(&ui_, &GuiUiPort::logLinesShown, logDock_, &CopyLogDock::appendLines);
    connect(&ui_, &GuiUiPort::logCleared, logDock_, &CopyLogDock::clear);
}

void MainWindow::setStatusText(nimbra::StatusPanel panel, const QString& text)
{
    statusPanels_[static_cast<int>(panel)]->setText(text);
}

QString MainWindow::statusText(nimbra::StatusPanel panel) const
{
    return statusPanels_[static_cast<int>(panel)]->text();
}

// A run shows only its own counts: nothing is left of the one before it.
void MainWindow::clearRunDisplay()
{
    // News still held from the last run has to go first, or the next showPending would put it over
    // the fresh display.
    ui_.dropPending();
    for (int i = 0; i < nimbra::kStatusPanelCount; ++i)
        statusPanels_[i]->setText(uiText(kStatusInitial[i]));
    progressBar_->setValue(0);
    overallProgressLabel_->clear();
    // The taskbar service is optional, so each use tests for null.
    if (services_.taskbar)
        services_.taskbar->hide(*this);
}

void MainWindow::takeFolders(const QString& source, const QString& destination)
{
    // Only the separators are converted here; unlike a picked or dropped folder, these paths get
    // no trailing separator added.
    const char separator = nimbra::os::pathSeparator();
    settings().setText(TextField::SourceFolder, nimbra::nativeSeparators(source.toStdString(), separator));
    settings().setText(TextField::DestFolder, nimbra::nativeSeparators(destination.toStdString(), separator));
}

// QProgressBar ignores a value outside its range, so without the clamp a gauge of 101 would leave
// the bar where it stood instead of filling it.
void MainWindow::setGauge(int percent) { progressBar_->setValue(std::clamp(percent, 0, 100)); }

void MainWindow::setRunProgress(std::int64_t searched, std::int64_t found)
{
    // With 30 searched of 120 found this gives 0.25, shown as 25. Nothing found yet gives 0
    // instead of a division by zero, and the clamp holds a search count that is ahead of the found
    // count at 1. As the found count grows during the run, the value may also go down.
    const double done =
        found > 0 ? std::clamp(static_cast<double>(searched) / static_cast<double>(found), 0.0, 1.0) : 0.0;
    // The cast cuts off instead of rounding, so 199 of 200 shows 99 and not 100.
    overallProgressLabel_->setText(overallText(static_cast<int>(done * 100)));
    if (services_.taskbar)
        services_.taskbar->show(*this, done);
}

void MainWindow::setJobLock(bool locked)
{
    toolBar_->setEnabled(!locked);
    if (optionsDialog_)
        optionsDialog_->setEnabled(!locked);
    // Disabling the toolbar alone would leave the start menu item working, since that follows the
    // action. exitAction_ stays enabled, so the program can still be quit from the menu during a
    // job, by way of closeEvent.
    startAction_->setEnabled(!locked);
}

// ---- handlers ----

void MainWindow::start() { runOnce(); }

std::optional<nimbra::RunOutcome> MainWindow::runOnce()
{
    // Events are handled while run_->start() works, so a click or a timer can lead back here in
    // the middle of a run; the caller then gets no outcome.
    if (runActive_)
        return std::nullopt;
    runActive_ = true;
    clearRunDisplay();
    const nimbra::RunOutcome outcome = run_->start();
    // The port shows at most one update per frame, so the last reports may still be waiting when
    // the run returns; this brings them up.
    ui_.showPending();
    if (services_.taskbar)
        services_.taskbar->hide(*this);
    // Must be cleared before close() below: closeEvent would otherwise still see a running job,
    // ask it to stop and refuse to close.
    runActive_ = false;
    emit runEnded();
    // Remembered in a local because scriptToRestore_ is emptied below, while the close at the end
    // still depends on it.
    const bool scriptRun = scriptToRestore_.has_value();
    if (scriptRun) {
        scriptOutcome_ = outcome;
        // The earlier script choice is put back before close(), which saves the settings;
        // otherwise the path used for this one run would be written as the person's own choice.
        session_.settings().set(Switch::ScriptFileLoad, scriptToRestore_->on);
        session_.settings().setText(TextField::ScriptFileName, scriptToRestore_->path);
        scriptToRestore_.reset();
    }
    if (closeRequested_ || scriptRun)
        close();
    return outcome;
}

std::optional<UnattendedRun> MainWindow::runUnattended()
{
    if (runActive_)
        return std::nullopt;
    UnattendedRun result;
    // A copy, not a reference as for logAfter below, because the run may change the path and the
    // two are compared afterwards.
    const std::string logBefore = run_->log().lastPath();
    ui_.answerUnattended(&result.report, [this](const std::string& line) { run_->appendLogLine(line); });
    // Nobody is there to answer a question about a new destination, so it is refused for this run;
    // the asking rule is set again straight after it.
    run_->setNewDestinationRule(nimbra::NewDestinationRule::Refuse);
    const std::optional<nimbra::RunOutcome> outcome = runOnce();
    run_->setNewDestinationRule(nimbra::NewDestinationRule::Ask);
    // The port holds a pointer into the local result, so it has to let go of it before this method
    // returns.
    ui_.answerUnattended(nullptr);
    result.outcome = outcome.value_or(nimbra::RunOutcome::Aborted);
    result.numbers = run_->numbers();
    // A named log file is appended to, so the same path is this run's too when the log was on.
    const std::string& logAfter = run_->log().lastPath();
    const bool named = session_.settings().on(Switch::LogFileNameSet);
    // For a log without a set name, an unchanged path means that this run made no log, and logFile
    // stays empty. If the path was a.log before and is b.log now, b.log is reported.
    if (session_.settings().on(Switch::LogFileCreate) && !logAfter.empty() && (logAfter != logBefore || named))
        result.logFile = logAfter;
    return result;
}

void MainWindow::reloadSavedSettingsWhileHidden()
{
    // While the window is visible, a reload could overwrite what the person is changing in it, and
    // a run in progress is using these settings. In both cases the call does nothing.
    if (isVisible() || runActive_)
        return;
    session_.savedSettings().reloadCopySettings(session_.settings());
    loadMediaDrive();
}

void MainWindow::runScriptThenClose(const std::string& path)
{
    if (runActive_)
        return;
    // A filled scriptToRestore_ is also the mark by which runOnce knows a script run, so it is set
    // before start(). Because of the test above, a call during a run cannot replace the remembered
    // choice with the temporary one.
    scriptToRestore_ = ScriptChoice{session_.settings().on(Switch::ScriptFileLoad),
                                    session_.settings().text(TextField::ScriptFileName)};
    session_.settings().setText(TextField::ScriptFileName, path);
    session_.settings().set(Switch::ScriptFileLoad, true);
    start();
}

void MainWindow::requestStop() { run_->requestStop(); }

void MainWindow::exitProgram() { close(); }

void MainWindow::chooseStartupPosition()
{
    StartupPositionDialog dialog(session_.savedSettings(), this);
    dialog.exec();
}

void MainWindow::openOptions() { optionsDialog_->exec(); }

void MainWindow::openAutomaticBackup()
{
    AutomaticBackupDialog dialog(session_.savedSettings(), services_.autostartPlace, this);
    // Taken before the dialog opens, to tell afterwards whether the schedule itself was changed.
    const nimbra::CompanionSettings before = dialog.values();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A new schedule counts from now, not from a run of the old one.
    if (!nimbra::sameSchedule(before, dialog.values())) {
        try {
            nimbra::ScheduleState(session_.fileSystem(), nimbra::currentScheduleStatePath(nimbra::os::pathSeparator()))
                .setSince(session_.clock().now());
        } catch (const nimbra::PlatformError&) {
            // the companion then counts from its own start
        }
    }
    // Sent after every accepted dialog, also when the schedule is unchanged, since other values
    // may differ.
    emit companionSettingsChanged();
}

void MainWindow::showCopyLog(bool checked)
{
    if (checked)
        logDock_->show();
    else
        logDock_->close();
}

QString MainWindow::browseFolder(const QString& startFolder)
{
    const QString picked = pickFolder(this, uiText(Id::FolderPickerTitle), startFolder);
    // An empty result means nothing was picked and must stay empty: withOneSeparator would turn it
    // into a lone separator, which names the root folder.
    return picked.isEmpty() ? QString() : withOneSeparator(picked);
}

void MainWindow::browseInto(TextField field)
{
    const QString folder = browseFolder(pickerStartFolder(field));
    if (!folder.isEmpty())
        session_.settings().setText(field, folder.toStdString());
}

QString MainWindow::pickerStartFolder(TextField field) const
{
    const std::string home = nimbra::os::homeFolder();
    const std::string typed =
        nimbra::typedFolder(session_.settings().text(field), session_.fileSystem().separator(), home);
    // An empty field, or one that names no existing folder, makes the picker start in the home
    // folder.
    return QString::fromStdString(!typed.empty() && isFolder(QString::fromStdString(typed)) ? typed : home);
}

bool MainWindow::isFolder(const QString& path) const
{
    std::error_code ignored;  // what cannot be looked at is no folder to start from
    return session_.fileSystem().status(path.toStdString(), ignored).kind == nimbra::os::EntryKind::Folder;
}

void MainWindow::loadMediaDrive() { fillDriveList(session_.savedSettings().readMediaDrive()); }

void MainWindow::fillDriveList(const std::string& wanted)
{
    std::vector<nimbra::DriveInfo> drives;
    if (services_.drives)
        drives = services_.drives->drives();
    // Clearing and refilling would otherwise send a change signal for each new current item,
    // though the person chose nothing.
    QSignalBlocker blocker(driveBox_);
    driveBox_->clear();
    for (const auto& drive : drives)
        driveBox_->addItem(driveCaption(drive), QString::fromStdString(drive.device));
    // The prefix is needed: without it, the name would find this class's own loadMediaDrive, which
    // takes no arguments and calls this method.
    const std::string chosen = nimbra::loadMediaDrive(wanted, drives);
    // findData gives -1 when the chosen drive is not in the list, which leaves the box without a
    // selection; selectedDrive then answers "0".
    driveBox_->setCurrentIndex(driveBox_->findData(QString::fromStdString(chosen)));
}

std::string MainWindow::selectedDrive() const
{
    const QString device = driveBox_->currentData().toString();
    return device.isEmpty() ? std::string("0") : device.toStdString();
}

void MainWindow::ejectDrive()
{
    // Reads the item's data directly, because selectedDrive replaces an empty choice with "0" and
    // the test below could not see it.
    const QString device = driveBox_->currentData().toString();
    // A button that does nothing and says nothing reads as broken.
    if (!services_.drives || device.isEmpty()) {
        nimbra::gui::showMessageBox(this, nimbra::BoxKind::Warning, nimbra::texts::text(Id::EjectNoDrive),
                                    nimbra::Buttons::Ok);
        return;
    }
    nimbra::ejectSelectedDrive(device.toStdString(), *services_.drives,
                               [this](const nimbra::NoticeBox& box) { return nimbra::gui::showMessageBox(this, box); });
}

// ---- showing and closing ----

void MainWindow::showEvent(QShowEvent* event)
{
    if (!shownOnce_) {
        shownOnce_ = true;
        // front() needs at least one entry, so the screens service must not return an empty list.
        if (centreWhenShown_)
            move(centredOnScreen(services_.screens().front(), size()));
        keepFrameOnScreenOnceShown(*this, services_.screens);
        // Done on the first show only, so hiding and showing the window again leaves the log open,
        // closed or moved as the person had it.
        logDockSite_->addDockWidget(Qt::BottomDockWidgetArea, logDock_);
        logDock_->show();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Tested before the running job, so with this setting closing the window hides it and the run
    // goes on instead of being stopped.
    if (closesToTray_) {
        // A run goes on unseen; what the window shows is on the disk before it goes, unless
        // the person keeps it open after a refused write.
        event->ignore();
        if (startupFailed_ || saveSettingsForExit())
            hide();
        return;
    }
    if (runActive_) {
        // The running job is aborted first; the run closes the window again when it
        // has ended, and only then are the settings written.
        closeRequested_ = true;
        run_->requestStop();
        event->ignore();
        return;
    }
    // Taken back before the save: if the person then chooses to keep the window open, a request
    // left standing would close it at the end of the next run.
    closeRequested_ = false;
    if (startupFailed_) {
        event->accept();
        emit closed();
        return;
    }
    if (!saveSettingsForExit()) {
        event->ignore();
        return;
    }
    // A stopped job's checkpoint may still run: the window goes at once, the program when
    // the checkpoint has ended (the run waits for it as it ends).
    event->accept();
    emit closed();
}

// The window can always be closed: a settings file that could not be read is never
// written over, and a refused write lets the person close without saving.
bool MainWindow::saveSettingsForExit()
{
    // The result says whether the window may close, not whether anything was saved.
    nimbra::IniFile& file = session_.savedSettings().file();
    if (file.unreadable()) {
        nimbra::gui::showMessageBox(this, nimbra::BoxKind::Warning,
                                    nimbra::texts::format(Id::SettingsUnreadableNotSaved, {file.path()}),
                                    nimbra::Buttons::Ok);
        return true;
    }
    try {
        // The position goes in as top, left, width, height. All four are plain integers, so the
        // compiler would not notice a swapped order.
        session_.savedSettings().saveAtExit(session_.settings(), selectedDrive(), {y(), x(), width(), height()});
        return true;
    } catch (const nimbra::PlatformError& error) {
        // Only a clear Yes lets the window close without saving; with any other answer it stays
        // open and the settings remain in memory.
        return nimbra::gui::showMessageBox(
                   this, nimbra::BoxKind::Confirmation,
                   nimbra::texts::format(Id::QuitWithoutSaving, {nimbra::errorBoxText(error.what())}),
                   nimbra::Buttons::YesNo)
            == nimbra::Answer::Yes;
    }
}
