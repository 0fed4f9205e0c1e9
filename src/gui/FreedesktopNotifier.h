#pragma once

#include "gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QObject>

#include <map>

namespace nimbra::gui {

// Notifications through the desktop's notification service on the session bus; a click
// on one comes back as its ActionInvoked signal.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus);

    void show(const QString& summary, const QString& body, const QString& actionText,
              std::function<void()> clicked) override;

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::map<uint, std::function<void()>> clickHandlers_;
};

}  // namespace nimbra::gui
