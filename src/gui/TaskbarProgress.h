#pragma once

#include <memory>

class QWidget;

namespace nimbra::gui {

// The run's progress on the program's entry in the taskbar or the launcher, where the
// desktop has one: a person who works in another window still sees how far the run is.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    // `done`: the share of the run done, 0 to 1.
    virtual void show(QWidget& window, double done) = 0;
    virtual void hide(QWidget& window) = 0;
};

// The system's: the Windows taskbar, or the launcher entry of the Linux desktops that
// follow the Unity launcher API (KDE Plasma, Ubuntu's dock and others); elsewhere the
// calls are without effect.
std::unique_ptr<TaskbarProgress> makeSystemTaskbarProgress();

}  // namespace nimbra::gui
