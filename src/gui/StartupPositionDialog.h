#pragma once

#include "core/settings/AppSettings.h"
#include "gui/SettingsBinder.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

// The start-up position dialog: edits the stored start-up position code, which takes
// effect at the next start. A fresh dialog is made for every use.
class StartupPositionDialog : public QDialog {
    Q_OBJECT
public:
    StartupPositionDialog(nimbra::AppSettings& settings, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void storeChoice();

    nimbra::gui::SettingsBinder binder_;
};

// Where the main window goes at start-up. The arithmetic uses the window's size as
// created and the primary screen; the stored size is applied afterwards.
struct StartupPlacement {
    QPoint topLeft;
    bool centreWhenShown = false;  // code 4: centred once the final size is known
};

StartupPlacement placementFor(const nimbra::MainWindowPosition& stored, QRect primaryScreen, QSize created);
// The top-left corner that centres a window of this size, never above or left of the screen.
QPoint centredOnScreen(QRect screen, QSize window);
// The window moved, and made smaller where it is larger than the screen, so that it lies
// wholly on the screen that holds most of it (the first screen when none does).
QRect keptOnScreen(QRect window, const QList<QRect>& screens);
// Places and sizes the main window from the stored bounds on these screens (at least one,
// the primary first) and keeps it on the screen it lands on; true when it is to be centred
// when first shown.
bool placeMainWindow(QWidget& window, const nimbra::MainWindowPosition& stored, const QList<QRect>& screens);
// Once the window manager has framed the shown window, moves it (and makes it smaller where
// need be) so that its frame, title bar included, lies wholly on its screen too.
void keepFrameOnScreenOnceShown(QWidget& window, std::function<QList<QRect>()> screens);
// The screens' geometries, the primary first; a 1024×768 stand-in when there is none.
QList<QRect> screenGeometries();
