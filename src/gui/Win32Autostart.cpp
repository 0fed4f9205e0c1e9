/*
 * Starts the program at sign-in by keeping one value under a registry key, the user's own Run key
 * unless the constructor was given another place; apply writes or removes that value, and isOn
 * asks only whether it exists.
 */
#include "gui/DesktopAutostart.h"

#include <QDir>
#include <QSettings>

namespace nimbra::gui {
namespace {

const QString kSystemRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kValueName = QStringLiteral("Nimbra");

}  // namespace

DesktopAutostart::DesktopAutostart(QString place) : place_(std::move(place))
{
    if (place_.isEmpty())
        place_ = kSystemRunKey;
}

// Quoted, so that a path with blanks is one program and not a program and its arguments.
QString DesktopAutostart::command(const QString& programPath)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" --background");
}

bool DesktopAutostart::apply(bool on, const QString& programPath, QString& failure)
{
    QSettings run(place_, QSettings::NativeFormat);
    if (on)
        run.setValue(kValueName, command(programPath));
    else
        run.remove(kValueName);
    // QSettings may hold changes back, so status can tell of a refused write only after this.
    run.sync();
    if (run.status() != QSettings::NoError) {
        failure = place_;
        return false;
    }
    return true;
}

bool DesktopAutostart::isOn() const { return QSettings(place_, QSettings::NativeFormat).contains(kValueName); }

}  // namespace nimbra::gui
