/*
 * Tells the desktop's dock about progress through D-Bus signals. show and hide both compare with
 * shownPerMille_, the state last passed on, and call send only when it changes.
 */
#include "gui/LauncherEntryProgress.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace nimbra::gui {

namespace {

const QString kEntryPath = QStringLiteral("/io/github/nimbra/Nimbra/LauncherEntry");
const QString kEntryInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

}  // namespace

LauncherEntryProgress::LauncherEntryProgress(QDBusConnection bus) : bus_(std::move(bus)) {}

// A dock redraws for every message: a change it could not show is not sent.
void LauncherEntryProgress::show(QWidget& /*window*/, double done)
{
    // Whole thousandths decide what counts as a change: 0.4567 becomes 457 and goes out as 0.457,
    // and 0.4569 after it sends nothing.
    const int perMille = static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * 1000));
    if (perMille == shownPerMille_)
        return;
    shownPerMille_ = perMille;
    send(perMille / 1000.0, true);
}

void LauncherEntryProgress::hide(QWidget& /*window*/)
{
    if (shownPerMille_ < 0)
        return;
    // Back to -1, so that the next show sends its value even if it equals the last one shown.
    shownPerMille_ = -1;
    send(0, false);
}

void LauncherEntryProgress::send(double done, bool visible)
{
    // Without a session bus the progress is silently left out.
    if (!bus_.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(kEntryPath, kEntryInterface, QStringLiteral("Update"));
    const QString entry = QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName());
    update << entry << QVariantMap{{QStringLiteral("progress"), done}, {QStringLiteral("progress-visible"), visible}};
    bus_.send(update);
}

std::unique_ptr<TaskbarProgress> makeSystemTaskbarProgress() { return std::make_unique<LauncherEntryProgress>(); }

}  // namespace nimbra::gui
