/*
 * Drives the companion, which runs backups with nobody at the window, over real files in temporary
 * folders. A test first writes the settings and perhaps the schedule's state, then calls
 * startCompanion(), and either lets the timers run with waitFor() or asks for a run itself. It
 * then looks at the copied files, the results from runFinished, the recorded notifications and the
 * boxes. The hooks for boxes and sounds are shared by the whole program, so the fixture sets and
 * clears them. Outside Windows, further tests use a private message bus and a fake disk service.
 */
#include "core/common/Text.h"
#include "core/run/Schedule.h"
#include "core/run/Session.h"
#include "core/settings/AppSettings.h"
#include "core/settings/DestinationRecords.h"
#include "core/texts/Texts.h"
#include "gui/AutomaticBackupDialog.h"
#include "gui/Companion.h"
#include "gui/CopyLogDock.h"
#include "gui/DesktopAutostart.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "support/FixedClock.h"
#include "support/RecordingNotifier.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef _WIN32
#include "gui/FreedesktopNotifier.h"
#include "os/drives/UdisksDiskArrivals.h"
#include "support/FakeNotifications.h"
#include "support/FakeUdisksArrivalTest.h"
#include "support/FaultyFileSystem.h"
#include "support/PrivateBus.h"
#endif

namespace nimbra::test {
namespace {

using gui::Companion;
using gui::CompanionServices;
using gui::RunTrigger;
using nimbra::NoticeBox;
using texts::Id;

// Turns a local wall-clock time into the seconds the clock counts in, so that "daily at 20:00" can
// be checked in whatever time zone the tests run.
std::int64_t local(int year, int month, int day, int hour, int minute)
{
    return os::systemClock().fromLocal({year, month, day, hour, minute, 0});
}

QString qtext(Id id) { return QString::fromStdString(texts::text(id)); }
QString qformat(Id id, std::initializer_list<std::string_view> arguments)
{
    return QString::fromStdString(texts::format(id, arguments));
}

// A companion over temporary user folders with a clock of the test's, its notifications
// recorded and every box that would appear recorded too (none should).
class CompanionTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    // One hour past the daily 20:00 that the schedule tests use, so today's run is already behind.
    FixedClock clock{local(2026, 5, 12, 21, 0)};
    std::string source = tmp.folder("src");
    std::string destination = tmp.folder("dst");
    // The companion's session works on this one when it is set.
    os::FileSystem* sessionFileSystem = nullptr;
    // The window works on the session, so it is declared after it and destroyed before it.
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> window;
    // Owned by the companion and replaced at each startCompanion(); valid only while that
    // companion lives.
    RecordingNotifier* notifier = nullptr;
    std::vector<NoticeBox> boxes;
    std::vector<QString> opened;
    int endRequests = 0;
    // Trigger and completion of each run, in order. The list grows across companions, so a test
    // that starts several clears it or expects it to stay empty.
    std::vector<std::pair<RunTrigger, bool>> finished;

    void SetUp() override
    {
        // The answers accept. A question asked by mistake would therefore let the run go on, and
        // show in the files as well as in the list.
        gui::boxOverride = [this](const NoticeBox& box) {
            boxes.push_back(box);
            return box.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
        };
        gui::soundOverride = [](Sound) {};
        fs::create_directories(pathOf(source));
        fs::create_directories(pathOf(destination));
        writeFile(pathOf(source) / "a.txt", "new", 1'700'000'000);
    }

    void TearDown() override
    {
        // The hook for boxes points into this fixture and may not outlive it.
        gui::boxOverride = nullptr;
        gui::soundOverride = nullptr;
    }

    // The settings file: the job's folder pair and switches, then `more` lines.
    void storeSettings(const std::string& more, bool confirm = false)
    {
        // `more` lands behind the [DestDir] section, so it has to open with a section header of
        // its own; otherwise its keys would be read as part of [DestDir]. `confirm` switches
        // CopyCheck, which brings up the questions before a run and for a file.
        writeFile(
            tmp.path() / "config/Nimbra/nimbra.ini",
            "[Selection]\nNewFileCopy=1\nSubDirCopy=1\nCreateSubDir=1\nCopyCheck=" + std::string(confirm ? "1" : "0")
                + "\nOWCheck=0\n[SourceDir]\n01=" + source + "\n[DestDir]\n01=" + destination + "\n" + more);
    }

    void storeSince(std::int64_t since)
    {
        // The moment the schedule counts from. With a daily run at 20:00, a Since of 11 May 20:00
        // makes the next one due on 12 May at 20:00.
        writeFile(tmp.path() / "state/Nimbra/schedule.ini", "[Schedule]\nSince=" + std::to_string(since) + "\n");
    }

    // Without a tray (the default here) the companion's first notification says so; the
    // tests see the ones after it.
    std::unique_ptr<Companion> startCompanion(CompanionServices services = {})
    {
        // The old window goes first, because the next line destroys the session it works on.
        window.reset();
        session = std::make_unique<Session>(sessionFileSystem ? *sessionFileSystem : *native, clock, os::logFolder());
        MainWindowServices windowServices;
        // One made-up screen, so that the window does not depend on the real ones.
        windowServices.screens = [] { return QList<QRect>{QRect(0, 0, 1024, 768)}; };
        window = std::make_unique<MainWindow>(*session, windowServices);
        // The pointer is kept before ownership passes to the companion, so that the tests can read
        // what it was told to show.
        services.makeNotifier = [this](QSystemTrayIcon*) {
            auto recording = std::make_unique<RecordingNotifier>();
            notifier = recording.get();
            return recording;
        };
        // Noted before the default is filled in: the notice about the missing tray is dropped only
        // when the test did not choose a tray answer itself.
        const bool noTray = !services.trayAvailable;
        if (noTray)
            services.trayAvailable = [] { return false; };
        services.openFile = [this](const QString& path) { opened.push_back(path); };
        services.endProgram = [this] { ++endRequests; };
        auto companion = std::make_unique<Companion>(*session, *window, std::move(services));
        // Connected before start(), so that no run can end unrecorded.
        QObject::connect(companion.get(), &Companion::runFinished,
                         [this](RunTrigger trigger, bool completed) { finished.emplace_back(trigger, completed); });
        companion->start();
        if (noTray && !notifier->shown.empty() && notifier->shown.front().body == qtext(Id::TrayMissing))
            notifier->shown.erase(notifier->shown.begin());
        return companion;
    }

    // Lets the companion's timers run until `done`; a run goes on within the wait.
    static void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        // Gives up after 30 seconds without failing, so the caller has to check afterwards what it
        // waited for.
        while (!done() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    std::vector<QString> summaries() const
    {
        std::vector<QString> all;
        for (const auto& shown : notifier->shown)
            all.push_back(shown.summary);
        return all;
    }
};

TEST_F(CompanionTest, RunMissedWhileItWasNotRunningIsMadeUpAtStartAndTheNextCountsFromIt)
{
    // Counted from 11 May 20:00, the daily run was due on 12 May at 20:00. The clock says 21:00,
    // so it is an hour late and starts without being asked for.
    storeSettings("[Companion]\nScheduleKind=1\nScheduleTime=20:00\n");
    storeSince(local(2026, 5, 11, 20, 0));  // the run of today 20:00 was missed
    auto companion = startCompanion();
    waitFor([this] { return !finished.empty(); });

    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(RunTrigger::Schedule, true));
    EXPECT_EQ(readFile(pathOf(destination) / "a.txt"), "new");
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].summary, qtext(Id::CompanionRunCompleted));
    // One file in the first count: a.txt was copied.
    EXPECT_TRUE(notifier->shown[0].body.contains(QString::fromStdString(numbersText({1, 0, 0, 0, 0, 0}))))
        << notifier->shown[0].body.toStdString();
    // Since becomes the time the run was made up, 21:00, and not the 20:00 it was due. The next
    // run is the first 20:00 after that, on 13 May.
    EXPECT_EQ(ScheduleState(*native, currentScheduleStatePath(kSeparator)).since(), local(2026, 5, 12, 21, 0));
    EXPECT_EQ(companion->nextScheduledRun(), local(2026, 5, 13, 20, 0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionTest, RunNotDueWaitsForItsTimeAndANewScheduleCountsFromNow)
{
    const std::int64_t now = local(2026, 5, 12, 21, 0);
    // The second row counts from 20:00, so three hours lead to 23:00, two hours from now. The
    // third has no stored moment and counts from now, which gives midnight.
    const struct {
        const char* schedule;
        std::optional<std::int64_t> since;
        std::int64_t next;
    } cases[] = {
        {"ScheduleKind=1\nScheduleTime=20:00\n", local(2026, 5, 12, 20, 0), local(2026, 5, 13, 20, 0)},
        {"ScheduleKind=2\nScheduleHours=3\n", now - 3600, now + 2 * 3600},
        {"ScheduleKind=2\nScheduleHours=3\n", std::nullopt, now + 3 * 3600},
    };
    for (const auto& c : cases) {
        // Removes what the round before stored; otherwise the row without a Since would find one.
        fs::remove_all(tmp.path() / "state");
        storeSettings(std::string("[Companion]\n") + c.schedule);
        if (c.since)
            storeSince(*c.since);
        auto companion = startCompanion();
        // Gives a run that is wrongly taken as due the chance to start before the check that none
        // did.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(finished.empty()) << c.schedule;
        EXPECT_EQ(companion->nextScheduledRun(), c.next) << c.schedule;
        // Where no moment was stored, the start itself stores the present one, so that a later
        // start does not begin counting afresh.
        EXPECT_EQ(ScheduleState(*native, currentScheduleStatePath(kSeparator)).since(), c.since.value_or(now));
    }
}

// The window of a second start is another process: what it saves reaches the companion at
// its next look, and its new schedule counts from when it was set there.
TEST_F(CompanionTest, ActsOnTheScheduleAndFolderPairAnotherWindowSaved)
{
    const std::int64_t now = local(2026, 5, 12, 21, 0);
    storeSettings("[Companion]\nScheduleKind=1\nScheduleTime=20:00\n");
    storeSince(local(2026, 5, 12, 20, 0));
    auto companion = startCompanion();
    ASSERT_EQ(companion->nextScheduledRun(), local(2026, 5, 13, 20, 0));

    const std::string elsewhere = tmp.folder("elsewhere");
    fs::create_directories(pathOf(elsewhere));
    // Stands for the other process: a second object on the same file, of which the companion's
    // session knows nothing.
    AppSettings other(*native, nativeText(tmp.path() / "config/Nimbra/nimbra.ini"));
    CompanionSettings hourly = other.readCompanionSettings();
    hourly.scheduleKind = ScheduleKind::EveryHours;
    hourly.scheduleHours = 1;
    other.writeCompanionSettings(hourly);
    // Needed for the new schedule. Counted from the old 20:00, one hour would be over at 21:00,
    // which is now, and the first look would already start a run.
    ScheduleState(*native, currentScheduleStatePath(kSeparator)).setSince(now);
    other.file().iniWriteString("DestDir", "01", elsewhere);

    auto* timer = companion->findChild<QTimer*>(QStringLiteral("scheduleTimer"));
    ASSERT_NE(timer, nullptr);
    bool looked = false;
    // Qt calls slots in the order they were connected. This one comes last, so `looked` turns true
    // only after the companion has done its own work for the same timeout.
    QObject::connect(timer, &QTimer::timeout, [&looked] { looked = true; });
    auto look = [&] {
        looked = false;
        // Makes the timer fire at the next turn of the event loop, in place of waiting out its
        // interval.
        timer->start(0);
        waitFor([&looked] { return looked; });
    };
    // The first look takes over the new schedule, counts from 21:00 and finds nothing due before
    // 22:00.
    look();
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(companion->nextScheduledRun(), now + 3600);

    // Exactly the moment the run is due, which is already enough to start it.
    clock.set(now + 3600);
    look();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(RunTrigger::Schedule, true));
    // The copy goes to the folder the other window saved, and not to the one the companion started
    // with.
    EXPECT_EQ(readFile(pathOf(elsewhere) / "a.txt"), "new");
    EXPECT_FALSE(fs::exists(pathOf(destination) / "a.txt"));

    // The window opened from the tray shows them too, and writes them back as it hides.
    other.file().iniWriteString("SourceDir", "01", elsewhere);
    companion->openWindow();
    EXPECT_EQ(session->settings().text(TextField::SourceFolder), elsewhere);
    window->close();
    // Closing writes the window's settings back. The folder still has to be the new one, so the
    // window must have taken it over before it was shown.
    EXPECT_EQ(other.file().iniReadString("DestDir", "01", ""), elsewhere);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionTest, UnattendedRunCountsQuestionsAsNoAndReportsThem)
{
    // The window's log file is on, so that the report's click opens it.
    const std::string options = "[Option]\nLogFileCreate=1\n";
    const std::string dest = destination;
    // A file that is not confirmed is only left out, and the run still completes. A destination
    // that may not be made, or whose disk is gone, ends the run as not completed.
    const struct {
        const char* name;
        bool confirm;
        bool destinationThere;
        std::string record;  // the destinations file, when the job completed there before
        QString told;
        bool completed;
    } cases[] = {
        {"a destination to be made", false, false, "",
         qformat(Id::CompanionAnsweredNo, {texts::text(Id::DestinationCreateQuestion)}), false},
        {"a copy to confirm", true, true, "", qformat(Id::CompanionFileNotConfirmed, {"a.txt"}), true},
        {"a destination gone with its disk", false, false,
         destinationLine({dest, {{"volume", "uuid:1234"}, {"type", "ext4"}}}) + "\n",
         qformat(Id::DestinationGoneRefused, {displayText(dest), "uuid:1234 (ext4)"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state goes as well as the folder, so that no record of a destination reaches the
        // next case.
        fs::remove_all(pathOf(destination));
        fs::remove_all(tmp.path() / "state");
        if (c.destinationThere)
            fs::create_directories(pathOf(destination));
        if (!c.record.empty())
            writeFile(tmp.path() / "state/Nimbra/destinations.txt", c.record);
        storeSettings(options, c.confirm);
        finished.clear();
        opened.clear();
        auto companion = startCompanion();
        // Returns when the run is over, so the results can be checked without waiting.
        companion->runJobs(RunTrigger::Now);

        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].second, c.completed);
        // The text after << is evaluated only when the check fails, and then there is a box for
        // front() to return.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_FALSE(fs::exists(pathOf(destination) / "a.txt"));
        // A question counted as No leaves the folder unmade. A destination that was there stays,
        // but without a.txt.
        EXPECT_EQ(fs::exists(pathOf(destination)), c.destinationThere);
        ASSERT_EQ(notifier->shown.size(), 1u);
        const auto& shown = notifier->shown[0];
        EXPECT_EQ(shown.summary, qtext(c.completed ? Id::CompanionRunCompleted : Id::CompanionRunNotCompleted));
        EXPECT_TRUE(shown.body.contains(c.told)) << shown.body.toStdString();
        // The same line has to be in the window's log, for a person who missed the notification.
        EXPECT_TRUE(window->logDock()->text().contains(c.told)) << window->logDock()->text().toStdString();
        // Does what a person's click on the notification would do.
        shown.clicked();
        if (c.completed) {
            // The job's log file holds the line too, and the click opens it.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_NE(readFile(opened[0].toStdString()).find(c.told.toStdString()), std::string::npos);
        } else {
            // No log file was begun: the window with its log opens instead.
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(window->isVisible());
        }
    }
}

TEST_F(CompanionTest, TrayMenuOpensTheWindowRunsTheJobAndQuits)
{
    storeSettings("");
    CompanionServices services;
    // Given by the test, so the companion builds its icon and menu whether or not the desktop has
    // a tray.
    services.trayAvailable = [] { return true; };
    auto companion = startCompanion(services);
    QMenu* menu = companion->trayMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(companion->trayIcon(), nullptr);
    std::vector<QString> items;
    for (QAction* action : menu->actions())
        items.push_back(action->text());
    // The empty text in the third place is the separator.
    EXPECT_EQ(items,
              (std::vector<QString>{qtext(Id::TrayOpenWindow), qtext(Id::TrayRunNow), {}, qtext(Id::ActionQuit)}));
    // Finds the actions by object name, which does not change with the language as their texts do.
    auto trigger = [menu](const char* name) { menu->findChild<QAction*>(QLatin1String(name))->trigger(); };

    EXPECT_FALSE(window->isVisible());
    trigger("TrayRunNow");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(RunTrigger::Now, true));
    EXPECT_EQ(readFile(pathOf(destination) / "a.txt"), "new");

    trigger("TrayOpenWindow");
    EXPECT_TRUE(window->isVisible());
    // Closing only hides the window; the program is asked to end by the Quit entry alone.
    window->close();  // back to the tray
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(endRequests, 0);
    trigger("TrayQuit");
    EXPECT_EQ(endRequests, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionTest, RunAskedForWhileAnotherGoesIsNotStartedAndSaysSo)
{
    // With confirmation on, the window's start() asks its question first, and that is the moment
    // the test needs.
    storeSettings("", true);
    auto companion = startCompanion();
    // The person's own run from the window asks its start question; the companion is
    // asked to run meanwhile.
    gui::boxOverride = [&](const NoticeBox& box) {
        boxes.push_back(box);
        // Called from inside the question, while the window's run is still waiting for its answer.
        companion->runJobs(RunTrigger::DiskArrived);
        // Ends the window's run too, so a.txt would be in the destination only if the companion
        // had copied it.
        return Answer::Cancel;
    };
    window->start();
    ASSERT_EQ(boxes.size(), 1u);
    // The refusal is reported through runFinished as a run not completed, under the trigger that
    // asked for it. The person's cancelled run adds no entry, and no notification is shown.
    EXPECT_EQ(finished, (std::vector<std::pair<RunTrigger, bool>>{{RunTrigger::DiskArrived, false}}));
    EXPECT_TRUE(notifier->shown.empty());
    EXPECT_FALSE(fs::exists(pathOf(destination) / "a.txt"));
}

TEST_F(CompanionTest, WithoutATraySaysSoOnceAndKeepsTheSchedule)
{
    storeSettings("[Companion]\nScheduleKind=2\nScheduleHours=4\n");
    CompanionServices services;
    // Set here and not left to startCompanion(), which would otherwise take the notice out of the
    // list.
    services.trayAvailable = [] { return false; };
    auto companion = startCompanion(services);
    EXPECT_EQ(companion->trayIcon(), nullptr);
    EXPECT_EQ(summaries(), std::vector<QString>{qtext(Id::ProgramName)});
    EXPECT_EQ(notifier->shown[0].body, qtext(Id::TrayMissing));
    // No moment is stored, so the four hours count from the start.
    EXPECT_EQ(companion->nextScheduledRun(), clock.now() + 4 * 3600);
}

TEST_F(CompanionTest, SecondCompanionOfTheSamePersonSaysSoAndDoesNotStart)
{
    storeSettings("[Companion]\nScheduleKind=2\nScheduleHours=4\n");
    // Kept alive to the end of the test, because it is the running companion that the second one
    // has to meet.
    auto first = startCompanion();
    MainWindow otherWindow(*session);
    Companion second(*session, otherWindow, CompanionServices{});
    EXPECT_FALSE(second.start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, texts::text(Id::CompanionAlreadyRunning));
    // A refused start leaves neither a schedule nor a tray icon, so two companions never run the
    // same job side by side.
    EXPECT_EQ(second.nextScheduledRun(), std::nullopt);
    EXPECT_EQ(second.trayIcon(), nullptr);
}

TEST_F(CompanionTest, ReminderWhenTheJobHasNotCompletedForTheDaysSet)
{
    const std::int64_t day = 24 * 3600;
    const std::int64_t now = clock.now();
    const std::string shown = displayText(destination);
    // Without ReminderDays the limit is 7: eight days bring a reminder, two do not. With 3, four
    // days are too many. Zero turns the reminder off, even after 400 days. A job that never
    // completed gets a text of its own, without a number of days.
    const struct {
        const char* days;
        std::optional<std::int64_t> last;
        std::optional<QString> reminder;
    } cases[] = {
        {"", now - 8 * day, qformat(Id::ReminderOverdue, {shown, "7"})},
        {"", now - 2 * day, std::nullopt},
        {"ReminderDays=3\n", now - 4 * day, qformat(Id::ReminderOverdue, {shown, "3"})},
        {"ReminderDays=0\n", now - 400 * day, std::nullopt},
        {"", std::nullopt, qformat(Id::ReminderNever, {shown})},
    };
    for (const auto& c : cases) {
        storeSettings(std::string("[Companion]\n") + c.days);
        std::vector<std::string> asked;
        CompanionServices services;
        // Refers to variables of this round. The companion is declared after them and so is gone
        // before they are.
        services.lastCompletion = [&asked, &c](const std::string& folder) {
            asked.push_back(folder);
            return c.last;
        };
        auto companion = startCompanion(services);
        if (!c.reminder) {
            EXPECT_TRUE(notifier->shown.empty()) << c.days;
            continue;
        }
        // Asked once, and for the destination folder of the job.
        EXPECT_EQ(asked, std::vector<std::string>{destination});
        ASSERT_EQ(summaries(), std::vector<QString>{qtext(Id::ReminderTitle)});
        EXPECT_EQ(notifier->shown[0].body.toStdString(), c.reminder->toStdString());
    }
}

TEST_F(CompanionTest, ReminderInScriptModeNamesEachJobLineOverdue)
{
    const std::string overdue = tmp.folder("old");
    const std::string recent = tmp.folder("new");
    const fs::path script = tmp.path() / "jobs.txt";
    // Two job lines with the same source, so only the destination tells the overdue job from the
    // recent one.
    writeFile(script,
              "0,\"" + source + "\",\"" + overdue + "\",0,0,0,0,0,0,0,0,0\n0,\"" + source + "\",\"" + recent
                  + "\",0,0,0,0,0,0,0,0,0\n");
    storeSettings("[Option]\nScriptFileLoad=1\nScriptFileName=" + nativeText(script) + "\n");
    CompanionServices services;
    services.lastCompletion = [&](const std::string& folder) -> std::optional<std::int64_t> {
        // One job completed an hour ago, well within the limit; the other never did.
        if (folder == recent)
            return clock.now() - 3600;
        return std::nullopt;
    };
    auto companion = startCompanion(services);
    ASSERT_EQ(summaries(), std::vector<QString>{qtext(Id::ReminderTitle)});
    // The whole body is compared, so a mention of the recent job would fail here.
    EXPECT_EQ(notifier->shown[0].body.toStdString(), texts::format(Id::ReminderNever, {displayText(overdue)}));
}

#ifndef _WIN32
// A run's notification through the desktop's service on a bus of the test's own; the
// service's ActionInvoked opens the run's log.
TEST_F(CompanionTest, NotificationGoesToTheDesktopServiceAndItsClickOpensTheLog)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // Service and client each have a named connection of their own, so the messages really pass
    // over the bus as they do between two programs.
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notification-service"));
    QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notification-client"));
    FakeNotifications service;
    // The object is registered before the service name, so whoever finds the name also finds
    // something that answers.
    ASSERT_TRUE(serviceBus.registerVirtualObject(QLatin1String(FakeNotifications::kPath), &service));
    ASSERT_TRUE(serviceBus.registerService(QLatin1String(FakeNotifications::kService)));

    storeSettings("[Option]\nLogFileCreate=1\n", true);
    // Put together by hand, because startCompanion() would set its recording notifier in place of
    // the real one.
    session = std::make_unique<Session>(*native, clock, os::logFolder());
    window = std::make_unique<MainWindow>(*session);
    CompanionServices services;
    services.makeNotifier = [&clientBus](QSystemTrayIcon*) {
        return std::make_unique<gui::FreedesktopNotifier>(clientBus);
    };
    // Keeps the notice about a missing tray away, which would otherwise arrive as one more
    // notification.
    services.trayAvailable = [] { return true; };
    services.openFile = [this](const QString& path) { opened.push_back(path); };
    Companion companion(*session, *window, services);
    companion.start();
    companion.runJobs(RunTrigger::Now);
    // The notification travels over the bus and arrives only when the event loop runs.
    waitFor([&service] { return !service.received().empty(); });

    const auto received = service.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, qtext(Id::CompanionRunCompleted));
    // Three lines: how the run ended, its counts, and the question counted as No. The 1 in the
    // third place is a.txt, which was left out and not copied.
    EXPECT_EQ(received[0].body.toStdString(),
              texts::text(Id::EndNothingToCopy) + "\n" + numbersText({0, 0, 1, 0, 0, 0}) + "\n"
                  + texts::format(Id::CompanionFileNotConfirmed, {"a.txt"}));
    // The list alternates key and label. "default" is the key the desktop notification standard
    // uses for a click on the notification itself.
    EXPECT_EQ(received[0].actions, (QStringList{QStringLiteral("default"), qtext(Id::CompanionOpenLog)}));

    FakeNotifications::click(serviceBus, received[0].id);
    waitFor([this] { return !opened.empty(); });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".Log"))) << opened[0].toStdString();
    // Named connections live on in Qt's own list until they are disconnected by name.
    serviceBus.unregisterService(QLatin1String(FakeNotifications::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-client"));
}

// The companion's disks on the fake UDisks2 service, and its session's folders all on the
// stick whose UUID the destination's record remembers.
class CompanionDiskTest : public CompanionTest {
protected:
    void SetUp() override
    {
        // Comes first, because it makes the folders and sets the hooks.
        CompanionTest::SetUp();
        // Gives back a text when the fake service could not start, and the test then stops with
        // that reason.
        const std::optional<std::string> failed = udisks_.start(startDrives(), startBlocks());
        ASSERT_FALSE(failed) << *failed;
        onStick_.volume = os::Volume{"uuid:" + TiedUuid.toStdString(), "vfat"};
        // Read by startCompanion() when it builds the session, so it has to be set before that.
        sessionFileSystem = &onStick_;
        DestinationRecords records(*native, currentDestinationRecordsPath(kSeparator));
        std::error_code error;
        // The record ties the destination to the stick's identity; an arriving disk is matched
        // with the job through it.
        ASSERT_TRUE(records.update(destination, diskFields({onStick_.volume->id, "vfat"}), error));
    }
    // They work on the stick's file system, which goes before them.
    ~CompanionDiskTest() override
    {
        window.reset();
        session.reset();
    }

    std::unique_ptr<Companion> startWithDisks(const std::string& choices)
    {
        storeSettings("[Companion]\n" + choices);
        CompanionServices services;
        // What the companion heard is kept too, so that a test can wait for it.
        services.makeDiskArrivals = [this](os::DiskArrivals::Mounted mounted) {
            return std::make_unique<os::UdisksDiskArrivals>(
                [this, mounted = std::move(mounted)](const os::MountedFileSystem& fileSystem) {
                    // Kept before it is handed on. Both happen within one event, so once a wait
                    // sees the entry the companion has been told as well.
                    heard_.push_back(fileSystem);
                    mounted(fileSystem);
                },
                udisks_.clientConnection(QStringLiteral("arrivals-client")));
        };
        // The drives get a connection under another name than the arrivals, so the two do not
        // share one.
        services.makeDrives = [this] {
            return std::make_unique<os::UdisksDrives>(udisks_.clientConnection(QStringLiteral("drives-client")));
        };
        return startCompanion(services);
    }

    void plugIn(const QString& drive, const QString& device, const QString& uuid)
    {
        // The stick comes with its file system mounted below /media/user under the drive's name;
        // for the device sdc that is the partition sdc1.
        udisks_.fake().plugIn(stick(drive), stickBlocks(device, drive, uuid, QStringLiteral("/media/user/") + drive));
    }

    FakeUdisksService udisks_;
    os::FaultyFileSystem onStick_{*native};
    std::vector<os::MountedFileSystem> heard_;
};

TEST_F(CompanionDiskTest, TheTiedDiskRunsTheJobOnceUnattendedAndIsEjectedAfterwards)
{
    auto companion = startWithDisks("RunWhenDiskArrives=1\nEjectAfterDiskRun=1\n");
    // A disk that holds none of the job's destinations comes first and runs nothing.
    plugIn(QStringLiteral("Other"), QStringLiteral("sde"), QStringLiteral("0A1B-2C3E"));
    plugIn(QStringLiteral("New"), QStringLiteral("sdc"), TiedUuid);
    waitFor([this] { return !finished.empty(); });

    // Two disks arrived but only one run took place, so the first one started nothing.
    EXPECT_EQ(finished, (std::vector<std::pair<RunTrigger, bool>>{{RunTrigger::DiskArrived, true}}));
    EXPECT_EQ(readFile(pathOf(destination) / "a.txt"), "new");
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].summary, qtext(Id::CompanionRunCompleted));
    // Unmounting has to come before the power goes off. The other stick is in neither call and
    // stays as it was.
    EXPECT_EQ(udisks_.fake().callNames(), (std::vector<QString>{"Unmount sdc1", "PowerOff New"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionDiskTest, AnEjectThatFailsIsToldInANotification)
{
    // Has to be set before the stick arrives, because the run and the eject follow from that
    // without a further step.
    udisks_.fake().failWith(blockPath(QStringLiteral("sdc1")), QStringLiteral("Unmount"),
                            QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));
    auto companion = startWithDisks("RunWhenDiskArrives=1\nEjectAfterDiskRun=1\n");
    plugIn(QStringLiteral("New"), QStringLiteral("sdc"), TiedUuid);
    // The run reports first and the failed eject after it, so the wait is for the second
    // notification.
    waitFor([this] { return notifier->shown.size() == 2; });

    ASSERT_EQ(notifier->shown.size(), 2u);
    EXPECT_EQ(notifier->shown[0].summary, qtext(Id::CompanionRunCompleted));
    EXPECT_EQ(notifier->shown[1].body, qtext(Id::EjectBusy));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompanionDiskTest, WithoutTheChoiceTheTiedDiskRunsNothing)
{
    // Ejecting stays switched on, to show that it depends on a run: a disk that starts none is
    // left mounted.
    auto companion = startWithDisks("RunWhenDiskArrives=0\nEjectAfterDiskRun=1\n");
    plugIn(QStringLiteral("New"), QStringLiteral("sdc"), TiedUuid);
    // Without this wait the checks below would hold merely because the news of the disk had not
    // come in yet.
    waitFor([this] { return !heard_.empty(); });

    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(fs::exists(pathOf(destination) / "a.txt"));
    EXPECT_TRUE(udisks_.fake().callNames().empty());
}

#endif

}  // namespace
}  // namespace nimbra::test
