#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace nimbra::gui {

// The desktop's notifications: a message that stays out of the way and can be clicked.
// Linux: org.freedesktop.Notifications on the session bus; Windows: the tray icon's message.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // `clicked` runs when the person clicks the notification (or its action `actionText`).
    virtual void show(const QString& summary, const QString& body, const QString& actionText,
                      std::function<void()> clicked) = 0;
};

// The system's notifications; the tray icon, when there is one, is Windows' way to show them.
std::unique_ptr<DesktopNotifier> makeSystemNotifier(QSystemTrayIcon* tray);

}  // namespace nimbra::gui
