#pragma once

#include "gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QObject>

#include <map>
#include <optional>
#include <vector>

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
    struct Waiting {
        QString summary;
        QString body;
        QString actionText;
        std::function<void()> clicked;
    };

    void askCapabilities();
    void send(const QString& summary, const QString& body, const QString& actionText, std::function<void()> clicked);

    QDBusConnection bus_;
    std::map<uint, std::function<void()>> clickHandlers_;
    // Whether the service reads the body as markup; unknown until it answers, and the
    // notifications shown meanwhile wait for the answer.
    std::optional<bool> bodyMarkup_;
    bool capabilitiesAsked_ = false;
    std::vector<Waiting> waiting_;
};

}  // namespace nimbra::gui
