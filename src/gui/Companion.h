#pragma once

#include "core/run/Schedule.h"
#include "gui/DesktopNotifier.h"
#include "gui/DiskArrivalTrigger.h"
#include "gui/RunTrigger.h"
#include "os/DiskArrivals.h"
#include "os/DriveService.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MainWindow;
class QLockFile;
class QMenu;
class QSystemTrayIcon;
struct UnattendedRun;

namespace nimbra {
class Session;
}  // namespace nimbra

namespace nimbra::gui {

// What the companion works with besides the session and the window; tests replace them.
struct CompanionServices {
    // The desktop's notifications; the tray icon is Windows' way to show them.
    std::function<std::unique_ptr<DesktopNotifier>(QSystemTrayIcon* tray)> makeNotifier = makeSystemNotifier;
    std::function<bool()> trayAvailable;  // the desktop's answer when empty
    // When a job last completed into a destination folder; nothing when it never did.
    std::function<std::optional<std::int64_t>(const std::string& destination)> lastCompletion;
    // Opens a log file with the desktop's program for it.
    std::function<void(const QString& path)> openFile;
    // Ends the program's event loop once the window has closed for good.
    std::function<void()> endProgram;
    // The disks mounted and the drives that eject them: the system's unless given.
    DiskArrivalTrigger::MakeArrivals makeDiskArrivals = os::makeSystemDiskArrivals;
    std::function<std::unique_ptr<os::DriveService>()> makeDrives = os::makeSystemDrives;
};

// `nimbra --background`: the program without a window, with an icon in the tray whose menu
// opens the window, runs the job now and quits. It runs the job on its schedule (a run
// missed while it was not running runs at its start), tells how each of its runs went
// in a notification, and reminds the person when the job has not completed for a while.
// When the disk the job's destination lives on is mounted it runs the job, and ejects the
// disk afterwards, as the person chose; an eject that fails is told in a notification.
// The window it opens is the main window; closing it goes back to the tray.
class Companion : public QObject {
    Q_OBJECT
public:
    Companion(Session& session, MainWindow& window, CompanionServices services = {});
    ~Companion() override;

    // The icon, or the one notice that there is no tray; then the schedule and the reminder.
    // False, after telling the person, when another companion of theirs runs already: two
    // would run the same job into the same folder.
    bool start();

    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    QMenu* trayMenu() const { return menu_.get(); }
    // The next scheduled run, for the timer; nothing without a schedule.
    std::optional<std::int64_t> nextScheduledRun() const { return nextRun_; }

public slots:
    // Runs the job unattended; a run already going is not started twice: runFinished then
    // tells at once that this one did not complete.
    void runJobs(nimbra::gui::RunTrigger trigger);
    void openWindow();
    void quit();
    // The automatic backup settings changed: the schedule counts anew from them.
    void reloadSettings();
    void checkReminder();

signals:
    void runFinished(nimbra::gui::RunTrigger trigger, bool completed);

private:
    bool takeOnlyCompanionLock();
    void createTray();
    void armSchedule();
    void updateNextRun(std::int64_t now);
    void scheduleTimeout();
    void tellRun(const UnattendedRun& run);
    void watchDiskArrivals();
    std::int64_t scheduleSince(std::int64_t now);
    void keepSince(std::int64_t since);

    Session& session_;
    MainWindow& window_;
    CompanionServices services_;
    std::unique_ptr<QLockFile> onlyCompanion_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // After the tray icon, which it may show its messages on, so that it goes first.
    std::unique_ptr<DesktopNotifier> notifier_;
    ScheduleState scheduleState_;
    std::optional<std::int64_t> since_;  // what the schedule counts from
    std::optional<std::int64_t> nextRun_;
    std::optional<CompanionSettings> scheduleArmed_;  // what nextRun_ was reckoned from
    QTimer scheduleTimer_;
    QTimer reminderTimer_;
    bool quitting_ = false;
    std::unique_ptr<os::DriveService> drives_;
    // After the notifier and the drives it uses, so that it goes before them.
    std::unique_ptr<DiskArrivalTrigger> diskArrivals_;
};

}  // namespace nimbra::gui
