#include "gui/Companion.h"

#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/media/TiedDisk.h"
#include "core/run/Session.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/UiText.h"
#include "os/Clock.h"
#include "os/Paths.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>

#include <algorithm>

using nimbra::texts::Id;

namespace nimbra::gui {
namespace {

// A timer does not count the time the computer sleeps: looking again this often (seconds)
// keeps a run due during a sleep at most this late after the wake.
constexpr std::int64_t kLongestWait = 15 * 60;
// A run the person started is going: the scheduled one waits for it.
constexpr std::int64_t kWaitForRunGoing = 60;
constexpr int kReminderInterval = 24 * 60 * 60 * 1000;
// More files than this in a notification are told by the log.
constexpr std::size_t kFilesNamed = 5;

bool completed(RunOutcome outcome)
{
    return outcome == RunOutcome::Completed || outcome == RunOutcome::CompletedWithFailures;
}

Id summaryOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return Id::CompanionRunCompleted;
    case RunOutcome::CompletedWithFailures: return Id::CompanionRunWithFailures;
    default: return Id::CompanionRunNotCompleted;
    }
}

QString bodyOf(const UnattendedRun& run)
{
    QStringList lines;
    auto add = [&lines](const std::string& line) { lines << QString::fromStdString(line); };
    if (!run.report.endText.empty())
        add(run.report.endText);
    if (completed(run.outcome))
        add(numbersText(run.numbers));
    for (const std::string& notice : run.report.notices)
        add(notice);
    for (const std::string& question : run.report.declined)
        add(texts::format(Id::CompanionAnsweredNo, {question}));
    const auto& files = run.report.unconfirmedFiles;
    for (std::size_t i = 0; i < std::min(files.size(), kFilesNamed); ++i)
        add(texts::format(Id::CompanionFileNotConfirmed, {files[i]}));
    if (files.size() > kFilesNamed)
        add(texts::text(Id::CompanionMoreFiles));
    return lines.join(QLatin1Char('\n'));
}

QIcon trayPicture()
{
    const QIcon own = QApplication::windowIcon();
    return own.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon) : own;
}

}  // namespace

Companion::Companion(Session& session, MainWindow& window, CompanionServices services)
    : session_(session), window_(window), services_(std::move(services)),
      scheduleState_(session.fileSystem(), currentScheduleStatePath(os::pathSeparator())), scheduleTimer_(this),
      reminderTimer_(this)
{
    if (!services_.trayAvailable)
        services_.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    if (!services_.openFile)
        services_.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    if (!services_.endProgram)
        services_.endProgram = [] { QCoreApplication::quit(); };
    scheduleTimer_.setObjectName(QStringLiteral("scheduleTimer"));
    scheduleTimer_.setSingleShot(true);
    connect(&scheduleTimer_, &QTimer::timeout, this, &Companion::scheduleTimeout);
    reminderTimer_.setInterval(kReminderInterval);
    connect(&reminderTimer_, &QTimer::timeout, this, &Companion::checkReminder);
    window_.setClosesToTray(true);
    connect(&window_, &MainWindow::closed, this, [this] { services_.endProgram(); });
    connect(&window_, &MainWindow::companionSettingsChanged, this, &Companion::reloadSettings);
}

Companion::~Companion() = default;

bool Companion::start()
{
    if (!takeOnlyCompanionLock()) {
        showMessageBox(nullptr, BoxKind::Information, texts::text(Id::CompanionAlreadyRunning), Buttons::Ok);
        return false;
    }
    if (services_.trayAvailable())
        createTray();
    notifier_ = services_.makeNotifier(tray_.get());
    if (!tray_)
        notifier_->show(uiText(Id::ProgramName), uiText(Id::TrayMissing), {}, nullptr);
    armSchedule();
    checkReminder();
    reminderTimer_.start();
    watchDiskArrivals();
    return true;
}

// The choices are read at each arrival: the dialog may have changed them since.
void Companion::watchDiskArrivals()
{
    drives_ = services_.makeDrives();
    auto choices = [this] {
        const CompanionSettings companion = session_.savedSettings().readCompanionSettings();
        return DiskRunChoices{companion.runWhenDiskArrives, companion.ejectAfterDiskRun};
    };
    auto tellEjectFailure = [this](const NoticeBox& box) {
        notifier_->show(uiText(Id::ProgramName), QString::fromStdString(box.text), {}, nullptr);
        return Answer::Ok;
    };
    diskArrivals_ =
        std::make_unique<DiskArrivalTrigger>(session_, *drives_, choices, tellEjectFailure, services_.makeDiskArrivals);
    connect(diskArrivals_.get(), &DiskArrivalTrigger::runRequested, this, &Companion::runJobs);
    connect(this, &Companion::runFinished, diskArrivals_.get(), &DiskArrivalTrigger::runFinished);
}

// Held in the state folder for as long as the companion runs; a system without a state
// folder has nowhere to keep it, and runs the companion unguarded.
bool Companion::takeOnlyCompanionLock()
{
    const std::string lockPath = stateFilePath("companion.lock", os::pathSeparator());
    if (lockPath.empty())
        return true;
    const QString lock = QString::fromStdString(lockPath);
    QDir().mkpath(QFileInfo(lock).path());
    onlyCompanion_ = std::make_unique<QLockFile>(lock);
    onlyCompanion_->setStaleLockTime(0);
    return onlyCompanion_->tryLock();
}

void Companion::createTray()
{
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    auto item = [this](const char* name, Id caption, std::function<void()> run) {
        QAction* action = menu_->addAction(uiText(caption));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    item("TrayOpenWindow", Id::TrayOpenWindow, [this] { openWindow(); });
    item("TrayRunNow", Id::TrayRunNow, [this] { runJobs(RunTrigger::Now); });
    menu_->addSeparator();
    item("TrayQuit", Id::ActionQuit, [this] { quit(); });

    tray_ = std::make_unique<QSystemTrayIcon>(trayPicture());
    tray_->setToolTip(uiText(Id::TrayToolTip));
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            openWindow();
    });
    tray_->show();
}

void Companion::runJobs(RunTrigger trigger)
{
    // The job as the window of another start may have saved it since.
    window_.reloadSavedSettingsWhileHidden();
    const std::optional<UnattendedRun> run = quitting_ ? std::nullopt : window_.runUnattended();
    if (!run) {
        // Whoever asked learns at once that nothing ran, and so nothing completed.
        emit runFinished(trigger, false);
        return;
    }
    tellRun(*run);
    emit runFinished(trigger, completed(run->outcome));
}

void Companion::openWindow()
{
    window_.reloadSavedSettingsWhileHidden();
    window_.show();
    window_.raise();
    window_.activateWindow();
}

// The window closes for good (a run going is stopped first), and the program with it.
void Companion::quit()
{
    quitting_ = true;
    // What the window writes as it closes is then what the file holds, not what it read once.
    window_.reloadSavedSettingsWhileHidden();
    window_.setClosesToTray(false);
    if (!window_.close() && !window_.runActive()) {
        // The person chose to keep the window (its settings could not be written).
        quitting_ = false;
        window_.setClosesToTray(true);
    }
}

void Companion::reloadSettings()
{
    since_.reset();
    armSchedule();
    checkReminder();
}

std::int64_t Companion::scheduleSince(std::int64_t now)
{
    if (!since_)
        since_ = scheduleState_.since();
    if (!since_)
        keepSince(now);
    return *since_;
}

// Kept in memory too: a state folder that cannot be written must not make the run due
// again at once.
void Companion::keepSince(std::int64_t since)
{
    since_ = since;
    try {
        scheduleState_.setSince(since);
    } catch (const PlatformError&) {
        // counted from the companion's start next time
    }
}

void Companion::armSchedule()
{
    const std::int64_t now = session_.clock().now();
    updateNextRun(now);
    if (!nextRun_) {
        scheduleTimer_.stop();
        return;
    }
    const std::int64_t wait = std::clamp<std::int64_t>(*nextRun_ - now, 0, kLongestWait);
    scheduleTimer_.start(static_cast<int>(wait * 1000));
}

// From the schedule the file holds now. One that the window of another start changed counts
// from when it was set there, which that window keeps in the state folder.
void Companion::updateNextRun(std::int64_t now)
{
    const CompanionSettings settings = session_.savedSettings().readCompanionSettings();
    if (scheduleArmed_ && !sameSchedule(*scheduleArmed_, settings))
        since_.reset();
    scheduleArmed_ = settings;
    nextRun_ = settings.scheduleKind == ScheduleKind::Off
        ? std::nullopt
        : nimbra::nextScheduledRun(settings, scheduleSince(now), now, session_.clock());
}

void Companion::scheduleTimeout()
{
    const std::int64_t now = session_.clock().now();
    // The run it was set for may be another by now.
    updateNextRun(now);
    if (nextRun_ && *nextRun_ <= now) {
        if (window_.runActive()) {
            scheduleTimer_.start(static_cast<int>(kWaitForRunGoing * 1000));
            return;
        }
        // Counted from its start, so that a run that fails is not tried again at once.
        keepSince(now);
        runJobs(RunTrigger::Schedule);
    }
    armSchedule();
}

void Companion::tellRun(const UnattendedRun& run)
{
    const QString log = QString::fromStdString(run.logFile);
    notifier_->show(uiText(summaryOf(run.outcome)), bodyOf(run), uiText(Id::CompanionOpenLog), [this, log] {
        // Without a log file the window's log holds the run's lines.
        if (log.isEmpty())
            openWindow();
        else
            services_.openFile(log);
    });
}

void Companion::checkReminder()
{
    window_.reloadSavedSettingsWhileHidden();
    const int days = session_.savedSettings().readCompanionSettings().reminderDays;
    if (days <= 0 || !services_.lastCompletion)
        return;
    const char separator = os::pathSeparator();
    const std::int64_t now = session_.clock().now();
    QStringList overdue;
    for (const std::string& folder : jobDestinations(session_.settings(), session_.fileSystem(), session_.clock())) {
        const std::optional<std::int64_t> last = services_.lastCompletion(withTrailing(folder, separator));
        if (!reminderDue(last, days, now))
            continue;
        const std::string shown = displayText(folder);
        overdue << QString::fromStdString(last ? texts::format(Id::ReminderOverdue, {shown, std::to_string(days)})
                                               : texts::format(Id::ReminderNever, {shown}));
    }
    if (!overdue.isEmpty())
        notifier_->show(uiText(Id::ReminderTitle), overdue.join(QLatin1Char('\n')), uiText(Id::TrayOpenWindow),
                        [this] { openWindow(); });
}

}  // namespace nimbra::gui
