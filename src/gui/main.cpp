#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/UdisksDrives.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Measures how soon a run ends after the stop button is pressed: the button is clicked
// `afterMs` after the run starts, the run's closing box is answered at once, and the time
// from the click being due to that box goes to stderr. scripts/bench sets
// NIMBRA_BENCH_STOP_MS to use it.
void pressStopDuringTheRun(TMainForm& form, int afterMs)
{
    const auto due = Clock::now() + std::chrono::milliseconds(afterMs);
    QTimer::singleShot(afterMs, Qt::PreciseTimer, &form, [&form] {
        if (auto* stop = form.findChild<QPushButton*>(QStringLiteral("StopBitBtn")))
            stop->click();
    });
    nimbra::gui::boxOverride = [due](const nimbra::gui::BoxRequest& box) {
        const std::chrono::duration<double, std::milli> late = Clock::now() - due;
        std::fprintf(stderr, "stop: run ended %.1f ms after the click (%s)\n", late.count(), box.text.c_str());
        return box.buttons == nimbra::Buttons::YesNo ? nimbra::Answer::Yes : nimbra::Answer::Ok;
    };
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brings a destination folder up to date from a source folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Runs the jobs of FILE at start-up and ends with the run."),
                                    QStringLiteral("FILE"));
    parser.addOption(script);
    parser.process(app);

    nimbra::UdisksDrives drives;
    MainFormServices services;
    services.drives = &drives;
    TMainForm mainForm(services);
    if (mainForm.startupFailed())
        return 1;
    mainForm.show();
    if (parser.isSet(script)) {
        const std::string path = parser.value(script).toStdString();
        QTimer::singleShot(0, &mainForm, [&mainForm, path] {
            bool measured = false;
            const int stopAfter = qEnvironmentVariableIntValue("NIMBRA_BENCH_STOP_MS", &measured);
            if (measured)
                pressStopDuringTheRun(mainForm, stopAfter);
            mainForm.runScriptThenClose(path);
        });
    }
    return app.exec();
}
