// Renders the main window and every dialog offscreen into PNG files for the
// documentation: nimbra-screenshot OUTPUT_FOLDER.

#include "core/common/CopySettings.h"
#include "core/media/Drives.h"
#include "core/run/Session.h"
#include "core/texts/Texts.h"
#include "gui/AutomaticBackupDialog.h"
#include "gui/Companion.h"
#include "gui/CopyLogDock.h"
#include "gui/MainWindow.h"
#include "gui/StartupPositionDialog.h"
#include "gui/screenshot/DemoDialogs.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

namespace {

// Shows the widget, draws it into a pixmap and writes that as name.png in the folder. The widget
// stays shown; a caller that needs it gone, as with a menu, hides it itself.
bool save(QWidget& widget, const QDir& folder, const QString& name)
{
    widget.show();
    // Lets the events that showing queued, layout among them, run before the picture is taken.
    QApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << Qt::endl;
    return saved;
}

// One USB stick, so that the eject group shows what it lists.
class SampleDrives : public nimbra::DriveService {
public:
    std::vector<nimbra::DriveInfo> drives() override
    {
        const auto& places = nimbra::gui::samplePlaces();
        // In the order of DriveInfo's fields: device, label, mount points, removable.
        return {{places.stickDevice, "USB", {places.stickRoot}, true}};
    }
    nimbra::EjectResult eject(const std::string&) override { return nimbra::EjectResult::Ejected; }
};

// The menu where the options are found, opened as a click on it opens it.
bool saveSettingsMenu(MainWindow& form, const QDir& folder)
{
    const QList<QAction*> menus = form.menuBar()->actions();
    // The menu is found by its place, the second in the bar, so a change of the bar's order
    // changes the picture. With no menu there the picture counts as failed.
    if (menus.size() < 2 || !menus[1]->menu())
        return false;
    QMenu& settings = *menus[1]->menu();
    // popup returns at once, where exec would wait for a choice and the grab would never come.
    settings.popup(form.mapToGlobal(form.menuBar()->actionGeometry(menus[1]).bottomLeft()));
    const bool saved = save(settings, folder, QStringLiteral("settings-menu"));
    settings.hide();
    return saved;
}

// Puts the window into the state of a run half way without starting one: folders through the
// settings, panels, gauge and log directly. No file is read or copied.
void fillSampleRun(MainWindow& form)
{
    const auto& places = nimbra::gui::samplePlaces();
    nimbra::CopySettings& settings = form.settings();
    settings.setHistory(nimbra::History::Source, {places.documents, places.photos});
    settings.setHistory(nimbra::History::Destination, {places.stickDocuments, places.stickPhotos});
    settings.setText(nimbra::TextField::SourceFolder, places.documents);
    settings.setText(nimbra::TextField::DestFolder, places.stickDocuments);
    using nimbra::texts::Id;
    // The value goes into the catalogue's text, so the panels speak the chosen language.
    auto panel = [](Id id, const char* value) { return QString::fromStdString(nimbra::texts::format(id, {value})); };
    form.setStatusText(nimbra::StatusPanel::SearchCount, panel(Id::StatusSearch, "12"));
    form.setStatusText(nimbra::StatusPanel::FileName, QStringLiteral("報告書.txt"));
    form.setStatusText(nimbra::StatusPanel::FileSize, panel(Id::StatusSize, " 56,789"));
    form.setStatusText(nimbra::StatusPanel::CopyCount, panel(Id::StatusCopied, "2"));
    form.setGauge(60);
    form.setRunProgress(12, 30);
    // A run is going on: Stop is there to press.
    settings.setEnabled(nimbra::Control::StopButton, true);
    const std::string size = nimbra::texts::text(Id::LogSizeShown);
    const std::string date = nimbra::texts::text(Id::LogDateShown);
    form.logDock()->appendLine("1:" + places.documents + "報告書.txt," + size + "56789," + date + "2024/03/01 14:30:00→"
                               + places.stickDocuments + "報告書.txt," + date + "2004/05/06 9:08:06");
    form.logDock()->appendLine("2:" + places.documents + "見積書.xls," + size + "20480," + date + "2024/03/02→"
                               + places.stickDocuments + "見積書.xls");
}

// The automatic backup as someone who backs up to a stick every evening has set it.
bool saveAutomaticBackup(MainWindow& form, nimbra::Session& session, const QDir& home, const QDir& folder)
{
    // These settings go to a file in the temporary home and are written before the dialog is built
    // from them. The autostart place given to the dialog lies there too, apart from the user's
    // own.
    nimbra::AppSettings sample(session.fileSystem(), home.filePath(QStringLiteral("backup.ini")).toStdString());
    nimbra::CompanionSettings companion;
    companion.startWithDesktop = true;
    companion.scheduleKind = nimbra::ScheduleKind::Daily;
    companion.runWhenDiskArrives = true;
    sample.writeCompanionSettings(companion);
    AutomaticBackupDialog dialog(sample, home.filePath(QStringLiteral("autostart")), &form);
    return save(dialog, folder, QStringLiteral("automatic-backup"));
}

// The tray icon's menu, as a click on the icon opens it.
bool saveTrayMenu(MainWindow& form, nimbra::Session& session, const QDir& folder)
{
    nimbra::gui::CompanionServices services;
    // Answers for the system, as an offscreen platform has no tray to offer.
    services.trayAvailable = [] { return true; };
    nimbra::gui::Companion companion(session, form, services);
    companion.start();
    QMenu& menu = *companion.trayMenu();
    menu.popup(QPoint(0, 0));
    const bool saved = save(menu, folder, QStringLiteral("tray-menu"));
    menu.hide();
    // The window outlives this companion, so it must not go on closing to a tray that is gone.
    form.setClosesToTray(false);
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is made, which picks its platform then. A platform the caller has
    // chosen stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sample window must neither read nor write the user's own settings.
    QTemporaryDir home;
    // Set before anything looks up its folders. The temporary home is declared ahead of the
    // application, session and window, so it is removed after they are gone.
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", QDir(home.path()).filePath(QStringLiteral("state")).toLocal8Bit());

    QApplication app(argc, argv);
    prepareApplication();
    // QApplication has already taken its own options out of argv, so the first argument left is
    // the folder; without one the pictures go to the current folder.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // Status 2 means that the output folder could not be made, 1 that a picture was not saved.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return 2;

    // Gathered with &=, which still calls save after a failure: if the second picture fails, the
    // later ones are written all the same and the status is 1.
    bool saved = true;
    nimbra::Session session(nimbra::os::makeNativeFileSystem(), nimbra::os::systemClock(), nimbra::os::logFolder());
    // The window is given a plain pointer to these drives, so they are declared before it and
    // outlive it.
    SampleDrives drives;
    MainWindowServices services;
    services.drives = &drives;
    MainWindow form(session, services);
    fillSampleRun(form);
    saved &= save(form, folder, QStringLiteral("main-window"));
    saved &= saveSettingsMenu(form, folder);

    nimbra::AppSettings positionSettings(session.fileSystem(),
                                         QDir(home.path()).filePath(QStringLiteral("sample.ini")).toStdString());
    StartupPositionDialog position(positionSettings, &form);
    saved &= save(position, folder, QStringLiteral("startup-position"));
    saved &= saveAutomaticBackup(form, session, QDir(home.path()), folder);
    saved &= saveTrayMenu(form, session, folder);

    // A settings object apart from the window's, since makeDemoDialogs fills it with sample
    // values. It must outlive the dialogs, which last until the loop ends.
    nimbra::CopySettings sample;
    for (auto& demo : nimbra::gui::makeDemoDialogs(sample, &form))
        saved &= save(*demo.dialog, folder, demo.name);
    return saved ? 0 : 1;
}
