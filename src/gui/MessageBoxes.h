#pragma once

#include "core/common/UiPort.h"

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace nimbra::gui {

// What one message box asks; tests see exactly this.
struct BoxRequest {
    BoxKind kind;
    std::string text;
    Buttons buttons;
};

// Every message box of the program goes through here. A box makes no sound of its
// own: callers play one first through playSound where a sound belongs.
Answer showMessageBox(QWidget* owner, BoxKind kind, const std::string& text, Buttons buttons);
// Keeps a box at least as wide as its caption needs.
void keepTitleWhole(QMessageBox& box);
// An error raised by the platform (a refused settings write, a conversion error).
void showPlatformError(QWidget* owner, const std::string& message);
// The desktop's bell; the one place that plays the program's sounds.
void playSound(Sound sound);

// Test seams: when set, they answer boxes and take sounds instead of the screen and
// the speaker. Tests set them and reset them to nullptr.
extern std::function<Answer(const BoxRequest&)> boxOverride;
extern std::function<void(Sound)> soundOverride;

}  // namespace nimbra::gui
