#include "gui/DesktopNotifier.h"

#include <QObject>
#include <QSystemTrayIcon>

namespace nimbra::gui {
namespace {

// Windows shows a program's notifications as its tray icon's message; a click on the
// message is for the last one shown.
class TrayMessageNotifier : public DesktopNotifier {
public:
    explicit TrayMessageNotifier(QSystemTrayIcon* tray) : tray_(tray)
    {
        if (tray_)
            connection_ = QObject::connect(tray_, &QSystemTrayIcon::messageClicked, tray_, [this] {
                if (clicked_)
                    clicked_();
            });
    }
    ~TrayMessageNotifier() override { QObject::disconnect(connection_); }
    TrayMessageNotifier(const TrayMessageNotifier&) = delete;
    TrayMessageNotifier& operator=(const TrayMessageNotifier&) = delete;

    void show(const QString& summary, const QString& body, const QString&, std::function<void()> clicked) override
    {
        if (!tray_)
            return;
        clicked_ = std::move(clicked);
        tray_->showMessage(summary, body);
    }

private:
    QSystemTrayIcon* tray_;
    std::function<void()> clicked_;
    QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeSystemNotifier(QSystemTrayIcon* tray)
{
    return std::make_unique<TrayMessageNotifier>(tray);
}

}  // namespace nimbra::gui
