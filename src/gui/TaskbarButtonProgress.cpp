#include "gui/TaskbarProgress.h"
#include "os/TaskbarButton.h"

#include <QWidget>

namespace nimbra::gui {

namespace {

// The taskbar button of the window's top-level window, which the OS layer draws on.
class TaskbarButtonProgress : public TaskbarProgress {
public:
    void show(QWidget& window, double done) override { button_->showProgress(handleOf(window), done); }
    void hide(QWidget& window) override { button_->hideProgress(handleOf(window)); }

private:
    static std::uintptr_t handleOf(QWidget& window) { return static_cast<std::uintptr_t>(window.window()->winId()); }

    std::unique_ptr<os::TaskbarButton> button_ = os::makeSystemTaskbarButton();
};

}  // namespace

std::unique_ptr<TaskbarProgress> makeSystemTaskbarProgress() { return std::make_unique<TaskbarButtonProgress>(); }

}  // namespace nimbra::gui
