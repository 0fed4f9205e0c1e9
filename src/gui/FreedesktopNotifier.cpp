#include "gui/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace nimbra::gui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus) : bus_(std::move(bus))
{
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

// Asked without waiting: a desktop without the service must not hold the window up.
void FreedesktopNotifier::show(const QString& summary, const QString& body, const QString& actionText,
                               std::function<void()> clicked)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QStringList actions = clicked ? QStringList{kDefaultAction, actionText} : QStringList{};
    // The body is markup to some services: the names in it are shown as they are.
    call << QStringLiteral("Nimbra") << uint(0) << QStringLiteral("nimbra") << summary << body.toHtmlEscaped()
         << actions << QVariantMap{} << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, clicked = std::move(clicked)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError() && clicked)
                    clickHandlers_[reply.value()] = clicked;
                finished->deleteLater();
            });
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& action)
{
    (void)action;  // the body and the one button both open the log
    const auto found = clickHandlers_.find(id);
    if (found == clickHandlers_.end())
        return;
    const std::function<void()> clicked = found->second;
    clicked();
}

void FreedesktopNotifier::notificationClosed(uint id, uint reason)
{
    (void)reason;
    clickHandlers_.erase(id);
}

std::unique_ptr<DesktopNotifier> makeSystemNotifier(QSystemTrayIcon*)
{
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus());
}

}  // namespace nimbra::gui
