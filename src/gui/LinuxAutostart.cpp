/*
 * Turns starting the program at login on or off by writing or removing one desktop entry in an
 * autostart folder. That folder is the one given to the constructor or, when it is empty,
 * "autostart" under the user's config folder. Nothing is cached: apply and isOn both go to the
 * file itself, so its presence is the only record of the choice.
 */
#include "gui/DesktopAutostart.h"

#include "os/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace nimbra::gui {
namespace {

const QString kEntryName = QStringLiteral("nimbra.desktop");

QString entryPath(const QString& folder) { return QDir(folder).filePath(kEntryName); }

// The Exec key's own quoting (the desktop entry rules): inside double quotes, `"`, "`", "$"
// and "\" take a backslash; the key's value then doubles each backslash and "%".
QString execValue(const QString& programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString value = QLatin1Char('"') + quoted + QStringLiteral("\" --background");
    // Must follow the quoting loop, since it also doubles the backslashes added there: /a$b
    // becomes /a\$b in the loop and /a\\$b here.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return value;
}

}  // namespace

DesktopAutostart::DesktopAutostart(QString place) : place_(std::move(place))
{
    if (place_.isEmpty())
        place_ = QDir(QString::fromStdString(os::userConfigFolder())).filePath(QStringLiteral("autostart"));
}

QString DesktopAutostart::command(const QString& programPath) { return execValue(programPath); }

bool DesktopAutostart::apply(bool on, const QString& programPath, QString& failure)
{
    const QString path = entryPath(place_);
    if (!on) {
        QFile entry(path);
        // An entry that is already gone counts as switched off, so turning it off twice succeeds.
        if (!entry.exists() || entry.remove())
            return true;
        failure = entry.errorString();
        return false;
    }
    if (!QDir().mkpath(place_)) {
        failure = place_;
        return false;
    }
    // A new line in the path would end the key: such a path cannot be written as one.
    if (programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r'))) {
        failure = programPath;
        return false;
    }
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly)) {
        failure = entry.errorString();
        return false;
    }
    const QString content = QStringLiteral(
                                "[Desktop Entry]\nType=Application\nName=Nimbra\n"
                                "Exec=%1\nIcon=nimbra\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                                .arg(execValue(programPath));
    entry.write(content.toUtf8());
    // The old entry is replaced only here; commit also fails after a failed write, so write needs
    // no check of its own.
    if (!entry.commit()) {
        failure = entry.errorString();
        return false;
    }
    return true;
}

bool DesktopAutostart::isOn() const { return QFile::exists(entryPath(place_)); }

}  // namespace nimbra::gui
