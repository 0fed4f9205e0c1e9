#pragma once

#include "gui/TaskbarProgress.h"

#include <QDBusConnection>
#include <QString>

namespace nimbra::gui {

// The Unity launcher API: a signal on the session bus that names the program by its
// desktop entry; docks that know it draw the progress on the program's icon, and nobody
// answers, so a desktop without such a dock costs one small message per change.
class LauncherEntryProgress : public TaskbarProgress {
public:
    explicit LauncherEntryProgress(QDBusConnection bus = QDBusConnection::sessionBus());

    void show(QWidget& window, double done) override;
    void hide(QWidget& window) override;

private:
    void send(double done, bool visible);

    QDBusConnection bus_;
    int shownPerMille_ = -1;  // what the dock shows, -1 for nothing
};

}  // namespace nimbra::gui
