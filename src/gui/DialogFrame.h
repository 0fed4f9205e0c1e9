#pragma once

#include <initializer_list>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QWidget;

namespace nimbra::gui {

// The look every dialog shares: fixed client size, a close box but no resizing,
// minimising or maximising, the dialog font and the button face as background.
void setUpDialogFrame(QDialog& dialog, int clientWidth, int clientHeight);

// Dialogs open in the middle of the screen rather than over their owner.
void centreOnScreen(QWidget& window);

// The OK and Cancel buttons of a dialog that is closed with one of them, OK the default;
// `okName` and `cancelName` are their object names.
QHBoxLayout* okCancelRow(QDialog& dialog, const char* okName, const char* cancelName);

// The widgets one below the other, each `pitch` px below the one before and as large as
// it wants to be. The dialogs' lines lie closer than Qt's labels and check boxes are
// high: a widget taller than the pitch reaches into the line below, as it always has.
// More can follow in the grid's row `widgets.size()`, in column 0.
QGridLayout* linesOnPitch(int pitch, std::initializer_list<QWidget*> widgets);

}  // namespace nimbra::gui
