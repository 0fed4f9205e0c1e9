#pragma once

class QDialog;
class QWidget;

namespace nimbra::gui {

// The look every dialog shares: fixed client size, a close box but no resizing,
// minimising or maximising, the dialog font and the button face as background.
void setUpDialogFrame(QDialog& dialog, int clientWidth, int clientHeight);

// Dialogs open in the middle of the screen rather than over their owner.
void centreOnScreen(QWidget& window);

}  // namespace nimbra::gui
