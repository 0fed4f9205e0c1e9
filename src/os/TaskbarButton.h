#pragma once

#include <cstdint>
#include <memory>

namespace nimbra::os {

// The progress bar on the program's button in the Windows taskbar. The Linux desktops
// have no such service of the system's: their launcher entry is a D-Bus signal that the
// window sends itself through Qt (gui/LauncherEntryProgress), so only Windows implements
// this. Where the shell offers no taskbar (a server core, Wine without a desktop) the
// calls do nothing: a progress that is not drawn costs the run nothing, so there is no
// failure to report.
// Threads: the interface thread only (the taskbar object lives in its COM apartment).
class TaskbarButton {
public:
    virtual ~TaskbarButton() = default;
    // `window`: the system's handle of the top-level window whose button it is (what
    // Qt's winId() gives). `done`: the share of the work done, 0 to 1.
    virtual void showProgress(std::uintptr_t window, double done) = 0;
    virtual void hideProgress(std::uintptr_t window) = 0;
};

std::unique_ptr<TaskbarButton> makeSystemTaskbarButton();

}  // namespace nimbra::os
