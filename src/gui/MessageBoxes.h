#pragma once

#include "core/common/UiPort.h"

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace nimbra::gui {

// Every message box of the program goes through here. A box makes no sound of its
// own: callers play the box's sound first through playSound.
Answer showMessageBox(QWidget* owner, const NoticeBox& box);
// A box of the window's own, outside the run's notices.
Answer showMessageBox(QWidget* owner, BoxKind kind, const std::string& text, Buttons buttons);
// Keeps a box at least as wide as its caption needs.
void keepTitleWhole(QMessageBox& box);
// An error raised by the platform (a refused settings write, a conversion error).
void showPlatformError(QWidget* owner, const std::string& message);
// The desktop's bell; the one place that plays the program's sounds.
void playSound(Sound sound);

// Test seams: when set, they answer boxes and take sounds instead of the screen and
// the speaker. Tests set them and reset them to nullptr.
extern std::function<Answer(const NoticeBox&)> boxOverride;
extern std::function<void(Sound)> soundOverride;

}  // namespace nimbra::gui
