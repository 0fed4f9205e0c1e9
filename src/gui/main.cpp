#include "core/run/Session.h"
#include "core/texts/Texts.h"
#include "gui/Companion.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"
#include "gui/TaskbarProgress.h"
#include "os/Clock.h"
#include "os/DriveService.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// For scripts/bench, which cannot see inside the process: NIMBRA_BENCH_TIMES names a file
// that receives one line per run, the seconds from the run's start to its end (the
// program's start-up and exit left out). With NIMBRA_BENCH_STOP_MS the stop button is
// clicked that many milliseconds into the run, the run's closing box is answered at once,
// and the line also gives the milliseconds from the click being due to the window taking
// it (the next pending-events point of the run) and to the run's end.
void measureRun(MainWindow& form)
{
    const QString file = qEnvironmentVariable("NIMBRA_BENCH_TIMES");
    if (file.isEmpty())
        return;
    const auto start = Clock::now();
    bool stopAsked = false;
    const int stopAfter = qEnvironmentVariableIntValue("NIMBRA_BENCH_STOP_MS", &stopAsked);
    std::optional<Clock::time_point> click;
    auto taken = std::make_shared<Clock::time_point>();
    if (stopAsked) {
        click = start + std::chrono::milliseconds(stopAfter);
        QTimer::singleShot(stopAfter, Qt::PreciseTimer, &form, [&form, taken] {
            *taken = Clock::now();
            if (auto* stop = form.findChild<QPushButton*>(QStringLiteral("abortRunButton")))
                stop->click();
        });
        nimbra::gui::boxOverride = [](const nimbra::NoticeBox& box) {
            return box.buttons == nimbra::Buttons::YesNo ? nimbra::Answer::Yes : nimbra::Answer::Ok;
        };
    }
    QObject::connect(&form, &MainWindow::runEnded, &form, [file, start, click, taken] {
        const auto end = Clock::now();
        auto ms = [](Clock::duration d) {
            return QString::number(std::chrono::duration<double, std::milli>(d).count(), 'f', 1);
        };
        QString line = QString::number(std::chrono::duration<double>(end - start).count(), 'f', 4);
        if (click && *taken != Clock::time_point{})
            line += QLatin1Char(' ') + ms(*taken - *click) + QLatin1Char(' ') + ms(end - *click);
        QFile out(file);
        if (out.open(QIODevice::Append | QIODevice::Text))
            out.write((line + QLatin1Char('\n')).toUtf8());
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication();

    QCommandLineParser parser;
    using nimbra::texts::Id;
    auto text = [](Id id) { return QString::fromStdString(nimbra::texts::text(id)); };
    parser.setApplicationDescription(text(Id::GuiDescription));
    // Qt's own help option speaks English only; this one speaks the program's language.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, text(Id::GuiHelpOption));
    parser.addOption(help);
    parser.addVersionOption();
    const QCommandLineOption script(QStringLiteral("script"), text(Id::GuiScriptOption), QStringLiteral("FILE"));
    parser.addOption(script);
    const QCommandLineOption background(QStringLiteral("background"), text(Id::GuiBackgroundOption));
    parser.addOption(background);
    parser.addPositionalArgument(QStringLiteral("SOURCE DEST"), text(Id::GuiFolderArguments),
                                 QStringLiteral("[SOURCE DEST]"));
    parser.process(app);
    if (parser.isSet(help))
        parser.showHelp();

    nimbra::Session session(nimbra::os::makeNativeFileSystem(), nimbra::os::systemClock(), nimbra::os::logFolder());
    const auto drives = nimbra::os::makeSystemDrives();
    const auto taskbar = nimbra::gui::makeSystemTaskbarProgress();
    MainWindowServices services;
    services.drives = drives.get();
    services.taskbar = taskbar.get();
    MainWindow mainWindow(session, services);
    if (mainWindow.startupFailed())
        return 1;
    if (const QStringList folders = parser.positionalArguments(); folders.size() == 2)
        mainWindow.takeFolders(folders[0], folders[1]);
    std::unique_ptr<nimbra::gui::Companion> companion;
    if (parser.isSet(background)) {
        // The tray keeps the program; the window comes and goes.
        QApplication::setQuitOnLastWindowClosed(false);
        nimbra::gui::CompanionServices companionServices;
        companionServices.lastCompletion = [&session](const std::string& destination) -> std::optional<std::int64_t> {
            if (const auto completion = session.destinationRecords().lastCompletion(destination))
                return completion->utcSeconds;
            return std::nullopt;
        };
        companion = std::make_unique<nimbra::gui::Companion>(session, mainWindow, std::move(companionServices));
        if (!companion->start())
            return 0;
    } else {
        mainWindow.show();
    }
    if (parser.isSet(script)) {
        const std::string path = parser.value(script).toStdString();
        QTimer::singleShot(0, &mainWindow, [&mainWindow, path] {
            measureRun(mainWindow);
            mainWindow.runScriptThenClose(path);
        });
    }
    const int status = app.exec();
    if (status == 0 && mainWindow.scriptOutcome())
        return nimbra::exitStatusOf(*mainWindow.scriptOutcome());
    return status;
}
