/*
 * Builds the main window in code and ties it to a settings model, a copy run and the drive list.
 * An edit in a check box or folder box goes into settings_, whose change notice returns through
 * mirror to the widgets; the run is given the same model. Start-up order matters: widgets, then
 * the subscription, then FormCreate with the settings file, log and run, then the dialogs. A run
 * stays inside CopStartActionExecute until it ends, so runActive_, closeRequested_ and
 * scriptToRestore_ carry what a second start, a close or the run's end must know.
 */
#include "gui/MainForm.h"

#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/log/CopyLog.h"
#include "core/media/Drives.h"
#include "core/run/CopyRun.h"
#include "core/settings/AppSettings.h"
#include "gui/DesktopIntegration.h"
#include "gui/DispPosForm.h"
#include "gui/EjectAction.h"
#include "gui/FileTypeIcon.h"
#include "gui/LogForm.h"
#include "gui/MessageBoxes.h"
#include "gui/OptionForm.h"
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

// In force when FormCreate places the window. The start-up placement calculates with this size
// before the stored one is applied, so a change here moves the calculated corners.
constexpr QSize kCreatedSize(470, 482);
constexpr QSize kMinimumSize(470, 400);
constexpr QSize kSpeedButtonSize(68, 52);
constexpr int kToolBarHeight = 59;
constexpr int kIndent = 20;
// This array and the next are indexed by panel number, 0 to 3, and must keep the order of
// StatusPanel: search count, file name, file size, copy count.
constexpr int kStatusWidths[4] = {80, 200, 100, 50};
constexpr Id kStatusInitial[4] = {Id::StatusSearchInitial, Id::StatusNameInitial, Id::StatusSizeInitial,
                                  Id::StatusCountInitial};

QFont mainWindowFont()
{
    // The Japanese Windows face first; elsewhere the Japanese forms of the CJK faces,
    // which a plain fallback might take from a Chinese face.
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
    // In pixels, like the fixed button and toolbar sizes above, so that the captions keep their
    // proportion to the space they have.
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
        // Runs before the base class opens the popup, so the list that appears is already the
        // refilled one. With no callback set this is a plain combo box.
        if (beforeOpening)
            beforeOpening();
        QComboBox::showPopup();
    }
};

// Device, then label in brackets, then the first mount point, leaving out what is empty: /dev/sdb1
// with label DATA mounted at /media/usb gives "/dev/sdb1 [DATA] /media/usb".
QString driveCaption(const nimbra::DriveInfo& drive)
{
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
    // "/a//" is cut to "/a" and returned as "/a/"; the size test keeps "/" from being cut to
    // nothing. An empty path would come out as the root, which is why BrowseFolder sorts out a
    // cancelled choice before calling this.
    QString folder = QDir::toNativeSeparators(path);
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// A menu item that offers an action under a name of its own, so that the action's
// toolbar button and its menu item can each be found by name.
QAction* menuItemFor(QAction* action, const char* name, QMenu* menu)
{
    // Icon and text are copied once, here; later only the enabled state follows the action. A
    // click is passed on to the action, so the handler is connected in one place and a disabled
    // action stays without effect.
    auto* item = menu->addAction(action->icon(), action->text());
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    // This is how setJobLock greys the start item in the menu: it disables only the action, and
    // the item follows.
    QObject::connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    return item;
}

}  // namespace

// A static hook, shared by all main windows, through which BrowseFolder reaches the folder dialog.
// A replacement must return an empty string when nothing was picked.
std::function<QString(QWidget*, const QString&, const QString&)> TMainForm::pickFolder =
    nimbra::gui::pickFolderWithDialog;

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Nimbra"));
    QApplication::setApplicationVersion(QStringLiteral(NIMBRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("nimbra"));
    nimbra::texts::useSystemLanguage();
    if (nimbra::texts::language() == nimbra::Language::Japanese)
        nimbra::gui::loadQtTranslation();
    nimbra::gui::setUpIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("nimbra")));
}

TMainForm::TMainForm(MainFormServices services) : services_(std::move(services))
{
    // A file system passed in is only borrowed and must outlive the window; without one the window
    // makes its own and keeps it in ownFileSystem_. The rest of the code uses fs_ and need not
    // know which it is.
    if (services_.fileSystem) {
        fs_ = services_.fileSystem;
    } else {
        ownFileSystem_ = nimbra::os::makeNativeFileSystem();
        fs_ = ownFileSystem_.get();
    }
    clock_ = services_.clock ? services_.clock : &nimbra::os::systemClock();
    if (!services_.screens)
        services_.screens = screenGeometries;

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(uiText(Id::WindowTitle));
    setFont(mainWindowFont());
    // The actions come first, because the menus and the toolbar are built from them.
    createActions();
    createMenus();
    auto* back = new QWidget(this);
    back->setObjectName(QStringLiteral("MainBackPanel"));
    auto* bands = new QVBoxLayout(back);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(createToolBar());
    bands->addWidget(createMainPanel());
    bands->addWidget(createPanel1());
    // The stretch factor gives spare height to the log area; the bands above it have a fixed
    // height.
    bands->addWidget(createLogDockPanel(), 1);
    setCentralWidget(back);
    setMinimumSize(kMinimumSize);
    resize(kCreatedSize);

    // mirror writes into the widgets, so they must all exist before this. Changes made from here
    // on, such as the loads in FormCreate, reach the window through the subscription; mirrorAll
    // brings over what the model already held.
    mirrorTicket_ = settings_.subscribe([this](const nimbra::SettingsChange& change) { mirror(change); });
    mirrorAll();

    // The long-lived windows, in the order their loading steps read the settings file.
    FormCreate();
    optionForm_ = new TOptionForm(settings_, this);
    // Uses appSettings_, which exists only after FormCreate.
    appSettings_->loadOptions(settings_);
    dispPosForm_ = new TDispPosForm(*appSettings_, this);
    createLogForm();
    // Where typing starts; the toolbar's buttons take no focus, so that a stray key cannot quit.
    CopyMotoComboBox->setFocus();
}

TMainForm::~TMainForm()
{
    // The windows mirror the settings model and the run uses them: they go first, while
    // the model and the run still exist, and nothing mirrors into them afterwards.
    settings_.unsubscribe(mirrorTicket_);
    // Deleting the direct children is enough, since each takes its own children along. Left to the
    // QObject destructor, this would happen only after the members of this class were gone.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Sets up what works behind the window. Each step leans on earlier ones: the paths name the
// settings file, the run holds on to the log, and the loads need appSettings_. The widgets and the
// subscription must already be in place.
void TMainForm::FormCreate()
{
    state_.abortRequested = false;
    state_.copyCount = 0;
    ShowExtraCommands = false;
    // Goes through the model rather than to the button, so that settings_ and the window agree;
    // mirror then greys the button.
    settings_.setEnabled(Control::StopButton, false);
    Gauge1->setValue(0);

    paths_ = nimbra::currentSettingsPaths(fs_->separator(), nimbra::kGuiProgramName);
    // A failure does not end the construction: the objects below are still made, so handlers can
    // rely on them. startupFailed_ later lets the window close without trying to save.
    if (!nimbra::prepareSettingsFolder(*fs_, paths_)) {
        nimbra::reportSettingsFolderFailure(ui_);
        startupFailed_ = true;
    }
    appSettings_ = std::make_unique<nimbra::AppSettings>(*fs_, paths_.settingsFile);
    logFolder_ = nimbra::os::logFolder();
    log_ = std::make_unique<nimbra::CopyLog>(settings_, *fs_, *clock_, ui_, logFolder_);
    // Made after the log, which it is handed by reference along with the settings, the state and
    // ui_; these must live as long as the run does.
    run_ = std::make_unique<nimbra::CopyRun>(settings_, state_, *fs_, *clock_, ui_, *log_);

    appSettings_->loadMainSwitches(settings_);
    LoadMediaDrive();
    // Only remembered here: the centring itself waits for the first showEvent, when the window has
    // its final size.
    centreWhenShown_ = PlaceMainWindow(*this, appSettings_->readMainFormPos(), services_.screens());
    OptionSpeedButton->setVisible(ShowExtraCommands);
    // A menu's entry in the menu bar is its menuAction; hiding the QMenu itself would only concern
    // the popup.
    MenuHelp->menuAction()->setVisible(ShowExtraCommands);
    MenuEnvOption->setVisible(ShowExtraCommands);
    appSettings_->LoadFolderHistory(settings_);
}

// ---- building the window ----

// The desktop's own picture where its theme has one, Qt's built-in one otherwise.
QIcon TMainForm::iconOf(const char* themeName, QStyle::StandardPixmap fallback) const
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), style()->standardIcon(fallback));
}

void TMainForm::createActions()
{
    auto makeAction = [this](const char* name, const QString& caption, const char* themeIcon,
                             QStyle::StandardPixmap icon) {
        auto* action = new QAction(iconOf(themeIcon, icon), caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    EndAction = makeAction("EndAction", uiText(Id::ActionQuit), "application-exit", QStyle::SP_DialogCloseButton);
    CopStartAction = makeAction("CopStartAction", uiText(Id::ActionStart), "edit-copy", QStyle::SP_MediaPlay);
    StartSetAction =
        makeAction("StartSetAction", uiText(Id::ActionStartupPosition), "preferences-desktop", QStyle::SP_DesktopIcon);
    OptionSetAction = makeAction("OptionSetAction", uiText(Id::ActionOptions), "preferences-system",
                                 QStyle::SP_FileDialogDetailedView);
    // The only connections to these four handlers: tool buttons and menu items forward to the
    // action, so a command behaves alike wherever it is chosen.
    connect(EndAction, &QAction::triggered, this, &TMainForm::EndActionExecute);
    connect(CopStartAction, &QAction::triggered, this, &TMainForm::CopStartActionExecute);
    connect(StartSetAction, &QAction::triggered, this, &TMainForm::StartSetActionExecute);
    connect(OptionSetAction, &QAction::triggered, this, &TMainForm::OptionSetActionExecute);
}

void TMainForm::createMenus()
{
    QMenu* sosa = menuBar()->addMenu(uiText(Id::MenuOperation));
    sosa->setObjectName(QStringLiteral("MenuSosa"));
    menuItemFor(CopStartAction, "MenuSosaStart", sosa);
    sosa->addSeparator();
    MenuSosaCpLogDisp = sosa->addAction(uiText(Id::MenuShowLog));
    MenuSosaCpLogDisp->setObjectName(QStringLiteral("MenuSosaCpLogDisp"));
    MenuSosaCpLogDisp->setCheckable(true);
    MenuSosaCpLogDisp->setChecked(true);
    // triggered fires for the user's click but not for setChecked. The closed signal of the log
    // window can therefore untick the item without running this handler again.
    connect(MenuSosaCpLogDisp, &QAction::triggered, this, &TMainForm::MenuSosaCpLogDispClick);
    sosa->addSeparator();
    menuItemFor(EndAction, "MenuSosaEnd", sosa);

    QMenu* env = menuBar()->addMenu(uiText(Id::MenuSettings));
    env->setObjectName(QStringLiteral("MenuEnv"));
    menuItemFor(StartSetAction, "MenuEnvStartSet", env);
    MenuEnvOption = menuItemFor(OptionSetAction, "MenuEnvOption", env);

    MenuHelp = menuBar()->addMenu(uiText(Id::MenuHelp));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuHelp->addAction(uiText(Id::MenuHelpContents));
    MenuHelp->addAction(uiText(Id::MenuAbout));
}

// The toolbar goes into the central column as an ordinary widget, not into the window's toolbar
// area, so it stays the top band of the layout.
QWidget* TMainForm::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(kToolBarHeight);

    auto* panel2 = new QWidget(ToolBar1);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(panel2);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    auto speedButton = [&](const char* name, QAction* action) {
        auto* button = new QToolButton(panel2);
        button->setObjectName(QString::fromLatin1(name));
        // The button takes caption, icon and enabled state from the action, and follows later
        // changes to them.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(kSpeedButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        return button;
    };
    speedButton("EndSpeedButton", EndAction);
    speedButton("StartSpeedButton", CopStartAction);
    OptionSpeedButton = speedButton("OptionSpeedButton", OptionSetAction);
    row->addStretch();
    ToolBar1->addWidget(panel2);
    return ToolBar1;
}

QWidget* TMainForm::createMainPanel()
{
    // Set before the helper calls below, because createFolderRows and createDriveFrame use
    // MainPanel as parent.
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(MainPanel);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(1);

    MainLabel = new QLabel(MainPanel);
    MainLabel->setObjectName(QStringLiteral("MainLabel"));
    column->addWidget(MainLabel);
    column->addWidget(createFolderRows());

    // Gives each box a row of its own, where the left margin makes the indent, and binds it to its
    // switch. The box is still unticked at this point; the model's value arrives with mirrorAll.
    auto checkBox = [&](const char* name, Id caption, Switch which, int indent) {
        auto* box = new QCheckBox(uiText(caption), MainPanel);
        box->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        row->addWidget(box);
        column->addLayout(row);
        bindSwitch(box, which);
        return box;
    };
    NewFileCheckBox = checkBox("NewFileCheckBox", Id::CheckNewFiles, Switch::NewFileCopy, 0);
    SubFolderCheckBox = checkBox("SubFolderCheckBox", Id::CheckSubfolders, Switch::SubDirCopy, 0);
    // The indent marks an option that belongs to the one above it: this one to SubFolderCheckBox,
    // and OWCheckBox to CopyCheckCheckBox.
    CreateFolderCheckBox = checkBox("CreateFolderCheckBox", Id::CheckCreateFolders, Switch::CreateSubDir, kIndent);
    CopyCheckCheckBox = checkBox("CopyCheckCheckBox", Id::CheckConfirm, Switch::CopyCheck, 0);
    OWCheckBox = checkBox("OWCheckBox", Id::CheckConfirmOverwriteOnly, Switch::OWCheck, kIndent);

    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(createDriveFrame());
    driveRow->addStretch();
    column->addLayout(driveRow);
    return MainPanel;
}

QWidget* TMainForm::createFolderRows()
{
    auto* bevel = new QFrame(MainPanel);
    bevel->setObjectName(QStringLiteral("FolderBevel"));
    bevel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* grid = new QGridLayout(bevel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // Builds one row of label, editable box and browse button. Typing, browsing and dropping a
    // folder all end in settings_.setText for the same field, so the model sees one kind of change
    // whatever its source.
    auto folderRow = [&](int row, const char* labelName, Id caption, const char* boxName, const char* buttonName,
                         TextField field) {
        auto* label = new QLabel(uiText(caption), bevel);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* box = new QComboBox(bevel);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEditable(true);
        // Pressing Enter must not add the typed text to the list, which showHistory fills from the
        // model's history.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The width follows the minimum length of ten characters set below, not the longest entry,
        // so a long path in the history cannot widen the window.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        auto* browse = new QPushButton(iconOf("folder-open", QStyle::SP_DirOpenIcon), uiText(Id::Browse), bevel);
        browse->setObjectName(QString::fromLatin1(buttonName));
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(browse, row, 2);
        bindFolderBox(box, field);
        // field is captured by value, because the connection outlives this call; the same holds
        // for the drop handler below.
        connect(browse, &QPushButton::clicked, this, [this, field] { browseInto(field); });
        nimbra::gui::acceptFolderDrops(
            *box, [this](const QString& path) { return isFolder(path); },
            [this, field](const QString& path) { settings_.setText(field, withOneSeparator(path).toStdString()); });
        return box;
    };
    CopyMotoComboBox =
        folderRow(0, "Label1", Id::LabelSource, "CopyMotoComboBox", "CopyMotoSanshoBitBtn", TextField::SourceFolder);
    CopySakiComboBox =
        folderRow(1, "Label2", Id::LabelDestination, "CopySakiComboBox", "CopySakiSanshoBitBtn", TextField::DestFolder);
    return bevel;
}

QWidget* TMainForm::createDriveFrame()
{
    auto* frame = new QFrame(MainPanel);
    frame->setObjectName(QStringLiteral("DriveFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 4, 4, 4);
    auto* drives = new DriveComboBox(frame);
    // selectedDrive returns a copy taken before the list is cleared, so the present choice can be
    // looked for again in the refilled list.
    drives->beforeOpening = [this] { fillDriveList(selectedDrive()); };
    DriveComboBox1 = drives;
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setMinimumWidth(160);
    auto* eject = new QPushButton(iconOf("media-eject", QStyle::SP_DriveCDIcon), uiText(Id::EjectButton), frame);
    eject->setObjectName(QStringLiteral("EjectBitBtn"));
    connect(eject, &QPushButton::clicked, this, &TMainForm::EjectBitBtnClick);
    row->addWidget(DriveComboBox1);
    row->addWidget(eject);
    return frame;
}

QWidget* TMainForm::createPanel1()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 2, 4, 0);
    column->setSpacing(2);

    auto* row = new QHBoxLayout;
    Gauge1 = new QProgressBar(panel);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // The same limits setGauge clamps to; a change to one needs the other changed too.
    Gauge1->setRange(0, 100);
    QPalette blue = Gauge1->palette();
    blue.setColor(QPalette::Highlight, QColor(0, 0, 255));
    Gauge1->setPalette(blue);
    StopBitBtn = new QPushButton(iconOf("process-stop", QStyle::SP_BrowserStop), uiText(Id::StopButton), panel);
    StopBitBtn->setObjectName(QStringLiteral("StopBitBtn"));
    connect(StopBitBtn, &QPushButton::clicked, this, &TMainForm::StopBitBtnClick);
    row->addWidget(Gauge1, 1);
    row->addWidget(StopBitBtn);
    column->addLayout(row);

    auto* statusBar = new QStatusBar(panel);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    // The labels are named StatusPanel0 to StatusPanel3, and the same index serves setStatusText
    // and statusText.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(uiText(kStatusInitial[i]), statusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel takes what the others leave, so that the count stays readable.
        if (i == 3) {
            label->setMinimumWidth(kStatusWidths[i]);
            statusBar->addWidget(label, 1);
        } else {
            label->setFixedWidth(kStatusWidths[i]);
            statusBar->addWidget(label);
        }
        statusPanels_[i] = label;
    }
    column->addWidget(statusBar);
    return panel;
}

// The Qt::Widget flag keeps the inner QMainWindow embedded in the layout; by default a QMainWindow
// is a top-level window even when it has a parent.
QWidget* TMainForm::createLogDockPanel()
{
    // A main window of its own inside this one: the dock site the log window docks into,
    // below the progress area, and can be dragged out of and back onto.
    LogDockPanel = new QMainWindow(this, Qt::Widget);
    LogDockPanel->setObjectName(QStringLiteral("LogDockPanel"));
    LogDockPanel->setDockOptions(QMainWindow::AnimatedDocks);
    return LogDockPanel;
}

void TMainForm::createLogForm()
{
    logForm_ = new TLogForm(LogDockPanel);
    // Stays hidden and undocked until the first showEvent adds it to LogDockPanel and shows it.
    logForm_->hide();
    connect(logForm_, &TLogForm::closed, this, [this] { MenuSosaCpLogDisp->setChecked(false); });
}

// ---- the settings model, mirrored both ways ----

void TMainForm::bindSwitch(QCheckBox* box, Switch which)
{
    // No endless loop follows: the model's notice makes mirror call setChecked with the state the
    // box already has, and toggled is emitted only for a change.
    connect(box, &QCheckBox::toggled, this, [this, which](bool checked) { settings_.set(which, checked); });
}

void TMainForm::bindFolderBox(QComboBox* box, TextField field)
{
    // editTextChanged covers both typing and a pick from the list, so the model holds the current
    // text without waiting for Enter.
    connect(box, &QComboBox::editTextChanged, this,
            [this, field](const QString& text) { settings_.setText(field, text.toStdString()); });
}

// Finds the widget in this window for a control of the model. The result is null for controls that
// live elsewhere, so callers must test it.
QWidget* TMainForm::widgetOf(Control control) const
{
    switch (control) {
    case Control::SourceBox: return CopyMotoComboBox;
    case Control::DestBox: return CopySakiComboBox;
    case Control::NewFile: return NewFileCheckBox;
    case Control::SubFolder: return SubFolderCheckBox;
    case Control::CreateFolder: return CreateFolderCheckBox;
    case Control::CopyCheck: return CopyCheckCheckBox;
    case Control::OWCheck: return OWCheckBox;
    case Control::StopButton: return StopBitBtn;
    case Control::MainPanel: return MainPanel;
    default: return nullptr;  // the options dialog's
    }
}

// A change names only its kind and an index; the value is read from the model here. The index
// means a Switch, TextField, Control or History according to the kind, which is why it is cast
// differently in each case.
void TMainForm::mirror(const nimbra::SettingsChange& change)
{
    using Kind = nimbra::SettingsChange::Kind;
    switch (change.kind) {
    case Kind::Switch: {
        auto which = static_cast<Switch>(change.index);
        const std::pair<Switch, QCheckBox*> boxes[] = {{Switch::NewFileCopy, NewFileCheckBox},
                                                       {Switch::SubDirCopy, SubFolderCheckBox},
                                                       {Switch::CreateSubDir, CreateFolderCheckBox},
                                                       {Switch::CopyCheck, CopyCheckCheckBox},
                                                       {Switch::OWCheck, OWCheckBox}};
        // A switch with no box in this window matches nothing and is passed over.
        for (auto [s, box] : boxes)
            if (s == which)
                box->setChecked(settings_.on(which));
        break;
    }
    case Kind::Text: {
        auto field = static_cast<TextField>(change.index);
        const QString text = QString::fromStdString(settings_.text(field));
        QComboBox* box = field == TextField::SourceFolder ? CopyMotoComboBox
            : field == TextField::DestFolder              ? CopySakiComboBox
                                                          : nullptr;
        // While the user types, the model reports back the text the box already shows. Setting it
        // again would throw the cursor to the end of the line, so only a different text is
        // written.
        if (box && box->currentText() != text)
            box->setEditText(text);
        if (field == TextField::MainLabel)
            MainLabel->setText(text);
        break;
    }
    case Kind::Enabled:
        if (QWidget* widget = widgetOf(static_cast<Control>(change.index)))
            widget->setEnabled(settings_.enabled(static_cast<Control>(change.index)));
        break;
    case Kind::History: showHistory(static_cast<History>(change.index)); break;
    }
}

// Replays made-up change notices, so that the first filling takes the same path as later changes.
// A new check box or text shown in this window has to be added here as well as in mirror.
void TMainForm::mirrorAll()
{
    using Kind = nimbra::SettingsChange::Kind;
    for (Switch s : {Switch::NewFileCopy, Switch::SubDirCopy, Switch::CreateSubDir, Switch::CopyCheck, Switch::OWCheck})
        mirror({Kind::Switch, static_cast<int>(s)});
    for (TextField f : {TextField::SourceFolder, TextField::DestFolder, TextField::MainLabel})
        mirror({Kind::Text, static_cast<int>(f)});
    // Tries the controls up to Count, which must therefore stay behind the real ones; those
    // without a widget here are skipped in mirror.
    for (int c = 0; c < static_cast<int>(Control::Count); ++c)
        mirror({Kind::Enabled, c});
    mirror({Kind::History, static_cast<int>(History::Source)});
    mirror({Kind::History, static_cast<int>(History::Destination)});
}

void TMainForm::showHistory(History history)
{
    const bool source = history == History::Source;
    QComboBox* box = source ? CopyMotoComboBox : CopySakiComboBox;
    const std::string& text = settings_.text(source ? TextField::SourceFolder : TextField::DestFolder);
    // Refilling the list must not touch the box's text.
    QSignalBlocker blocker(box);
    // clear empties the edit line too. Were the signals not blocked, editTextChanged would carry
    // that empty text into settings_ and the folder would be lost.
    box->clear();
    for (const std::string& item : settings_.history(history))
        box->addItem(QString::fromStdString(item));
    // Puts back the model's text, since clearing and adding items can leave something else in the
    // edit line.
    box->setEditText(QString::fromStdString(text));
}

// ---- what the run shows ----

void TMainForm::setStatusText(int panel, const QString& text)
{
    // A panel number outside 0 to 3 is ignored here and reads as an empty string in statusText.
    if (panel >= 0 && panel < 4)
        statusPanels_[panel]->setText(text);
}

QString TMainForm::statusText(int panel) const
{
    return panel >= 0 && panel < 4 ? statusPanels_[panel]->text() : QString();
}

// QProgressBar ignores a value outside its range, so without the clamp 120 would leave the bar
// where it was instead of filling it.
void TMainForm::setGauge(int percent) { Gauge1->setValue(std::clamp(percent, 0, 100)); }

// Locks what must not be used during a job. The start action is disabled besides the toolbar
// because its menu item follows the action, not the toolbar. The menu's quit item stays usable,
// and closeEvent deals with a close during a run.
void TMainForm::setJobLock(bool locked)
{
    ToolBar1->setEnabled(!locked);
    // The dialog is created after FormCreate, so the lock must cope with there being none yet.
    if (optionForm_)
        optionForm_->setEnabled(!locked);
    CopStartAction->setEnabled(!locked);
}

// ---- handlers ----

void TMainForm::CopStartActionExecute()
{
    // Window events are still handled during a run, so this can be entered again while the first
    // call is on the stack; the second call must do nothing.
    if (runActive_)
        return;
    runActive_ = true;
    run_->CopStartActionExecute();
    // Brings the last reported texts and log lines into the widgets before the run counts as ended
    // and the window may close.
    ui_.showPending();
    runActive_ = false;
    emit runEnded();
    // Kept in a variable because the reset below empties scriptToRestore_, while the closing test
    // still needs the answer.
    const bool scriptRun = scriptToRestore_.has_value();
    if (scriptRun) {
        // Puts the user's own script choice back before close saves the settings, so that the
        // script of this one run is not stored.
        settings_.set(Switch::ScriptFileLoad, scriptToRestore_->on);
        settings_.setText(TextField::ScriptFileName, scriptToRestore_->path);
        scriptToRestore_.reset();
    }
    // Repeats the close that closeEvent refused during the run. runActive_ is false by now, so
    // this one goes on to saving.
    if (closeRequested_ || scriptRun)
        close();
}

void TMainForm::runScriptThenClose(const std::string& path)
{
    if (runActive_)
        return;
    // Both values are noted before they are overwritten. A call during a run has already returned
    // above, so it can neither disturb that run's settings nor replace the noted choice.
    scriptToRestore_ = ScriptChoice{settings_.on(Switch::ScriptFileLoad), settings_.text(TextField::ScriptFileName)};
    settings_.setText(TextField::ScriptFileName, path);
    settings_.set(Switch::ScriptFileLoad, true);
    // Returns only when the run is over; the restoring and the closing happen inside it.
    CopStartActionExecute();
}

void TMainForm::StopBitBtnClick() { run_->StopBitBtnClick(); }

// Takes the same way as the window's close button, so quitting during a run stops the run first.
void TMainForm::EndActionExecute() { close(); }

void TMainForm::StartSetActionExecute()
{
    TDispPosForm dialog(*appSettings_, this);
    dialog.exec();
}

void TMainForm::OptionSetActionExecute() { optionForm_->exec(); }

void TMainForm::MenuSosaCpLogDispClick(bool checked)
{
    // Uses close rather than hide, so that the menu and the window's own close button share one
    // path. The closed signal that follows finds the item already unticked.
    if (checked)
        logForm_->show();
    else
        logForm_->close();
}

QString TMainForm::BrowseFolder(const QString& startFolder)
{
    const QString picked = pickFolder(this, uiText(Id::FolderPickerTitle), startFolder);
    // Empty means the choice was cancelled; otherwise the folder ends in one separator, as a
    // dropped folder does.
    return picked.isEmpty() ? QString() : withOneSeparator(picked);
}

void TMainForm::browseInto(TextField field)
{
    const QString folder = BrowseFolder(pickerStartFolder(field));
    // A cancelled choice leaves the field as it was. The new folder goes into the model, and
    // mirror shows it in the box.
    if (!folder.isEmpty())
        settings_.setText(field, folder.toStdString());
}

// The picker opens at the folder in the field if that exists once expandHomeFolder has been
// applied, otherwise at the home folder. An empty field or a mistyped path thus still gives a
// usable start.
QString TMainForm::pickerStartFolder(TextField field) const
{
    const std::string home = nimbra::os::homeFolder();
    const std::string typed = nimbra::expandHomeFolder(settings_.text(field), fs_->separator(), home);
    return QString::fromStdString(!typed.empty() && isFolder(QString::fromStdString(typed)) ? typed : home);
}

// Asks fs_ rather than Qt, so that a file system handed in with the services also answers for
// drops and the picker's start folder.
bool TMainForm::isFolder(const QString& path) const
{
    return fs_->status(path.toStdString()).kind == nimbra::os::EntryKind::Folder;
}

void TMainForm::LoadMediaDrive() { fillDriveList(appSettings_->readMediaDrive()); }

void TMainForm::fillDriveList(const std::string& wanted)
{
    std::vector<nimbra::DriveInfo> drives;
    // Without a drive service the list is simply empty and the eject button does nothing.
    if (services_.drives)
        drives = services_.drives->drives();
    // Clearing and refilling changes the current index several times; listeners are spared these
    // passing states.
    QSignalBlocker blocker(DriveComboBox1);
    DriveComboBox1->clear();
    for (const auto& drive : drives)
        DriveComboBox1->addItem(driveCaption(drive), QString::fromStdString(drive.device));
    const std::string chosen = nimbra::LoadMediaDrive(wanted, drives);
    // The device is looked up in the item data, not the caption. If it is not in the list,
    // findData gives -1, which leaves nothing selected, and selectedDrive then returns "0".
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(QString::fromStdString(chosen)));
}

std::string TMainForm::selectedDrive() const
{
    const QString device = DriveComboBox1->currentData().toString();
    // "0" is the value saved for no selected drive. EjectBitBtnClick reads the item data itself,
    // because it must see the empty device and not this substitute.
    return device.isEmpty() ? std::string("0") : device.toStdString();
}

void TMainForm::EjectBitBtnClick()
{
    const QString device = DriveComboBox1->currentData().toString();
    if (!services_.drives || device.isEmpty())
        return;
    // The box is passed in as a function, which keeps the eject code free of any window; this
    // window becomes the box's parent.
    nimbra::EjectSelectedDrive(device.toStdString(), *services_.drives,
                               [this](nimbra::BoxKind kind, const std::string& text, nimbra::Buttons buttons) {
                                   return nimbra::gui::showMessageBox(this, kind, text, buttons);
                               });
}

// ---- showing and closing ----

void TMainForm::showEvent(QShowEvent* event)
{
    // A show event comes again after the window was hidden, so these steps are tied to the first
    // one; otherwise the window would be centred anew and a closed log reopened.
    if (!shownOnce_) {
        shownOnce_ = true;
        // The stored size was applied during construction, so size() is final here. The first
        // screen in the list is the one used, so the list must not be empty.
        if (centreWhenShown_)
            move(centredOnScreen(services_.screens().front(), size()));
        keepFrameOnScreenOnceShown(*this, services_.screens);
        LogDockPanel->addDockWidget(Qt::BottomDockWidgetArea, logForm_);
        // Undoes the hide from createLogForm and matches the menu item, which starts ticked.
        logForm_->show();
    }
    QMainWindow::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (runActive_) {
        // The running job is aborted first; the run closes the window again when it
        // has ended, and only then are the settings written.
        closeRequested_ = true;
        // GuiUiPort shows no more boxes once closeRequested() is true, so setting the flag before
        // the stop keeps a question from holding up the run's end.
        run_->StopBitBtnClick();
        event->ignore();
        return;
    }
    // Cleared because the save below may keep the window open. A flag left set would make the next
    // run close the window when it ended.
    closeRequested_ = false;
    // The settings folder could not be prepared at start, and the user was told then; nothing is
    // saved and nothing more is asked.
    if (startupFailed_) {
        event->accept();
        return;
    }
    // false keeps the window open: the write failed and the user did not agree to quit without
    // saving.
    event->setAccepted(saveSettingsForExit());
}

// The window can always be closed: a settings file that could not be read is never
// written over, and a refused write lets the person close without saving.
bool TMainForm::saveSettingsForExit()
{
    nimbra::IniFile& file = appSettings_->file();
    if (file.unreadable()) {
        nimbra::gui::showMessageBox(this, nimbra::BoxKind::Warning,
                                    nimbra::texts::format(Id::SettingsUnreadableNotSaved, {file.path()}),
                                    nimbra::Buttons::Ok);
        return true;
    }
    // Only a PlatformError is turned into a question here. Yes closes and gives up the changes; No
    // returns to the window, where the cause can be removed and closing tried again.
    try {
        appSettings_->saveAtExit(settings_, selectedDrive(), {y(), x(), width(), height()});
        return true;
    } catch (const nimbra::PlatformError& error) {
        return nimbra::gui::showMessageBox(
                   this, nimbra::BoxKind::Confirmation,
                   nimbra::texts::format(Id::QuitWithoutSaving, {nimbra::errorBoxText(error.what())}),
                   nimbra::Buttons::YesNo)
            == nimbra::Answer::Yes;
    }
}
