/*
 * Shows a run's progress on the window's taskbar button through the shell's ITaskbarList3. The
 * constructor starts COM and obtains the shell object, show and hide use that object if it is
 * there, and the destructor gives both back. COM is started for the calling thread, so the object
 * must be made, used and destroyed on one thread.
 */
#include "gui/TaskbarProgress.h"

#include <QWidget>

#include <algorithm>

#include <shobjidl.h>
#include <windows.h>

namespace nimbra::gui {

namespace {

// The taskbar button's own progress bar. Where the shell offers no taskbar (a server
// core, Wine without a desktop) the object is not made and the calls do nothing.
class Win32TaskbarProgress : public TaskbarProgress {
public:
    Win32TaskbarProgress()
    {
        // S_FALSE, the answer on a thread where COM already runs in this mode, counts as success
        // too and needs its own CoUninitialize. A failure must not be balanced, hence the flag.
        comReady_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* list = nullptr;
        if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list))) {
            list_ = static_cast<ITaskbarList3*>(list);
            if (FAILED(list_->HrInit())) {
                list_->Release();
                list_ = nullptr;
            }
        }
    }
    ~Win32TaskbarProgress() override
    {
        // The interface has to be released while COM is still up, so this comes before
        // CoUninitialize.
        if (list_)
            list_->Release();
        if (comReady_)
            ::CoUninitialize();
    }
    Win32TaskbarProgress(const Win32TaskbarProgress&) = delete;
    Win32TaskbarProgress& operator=(const Win32TaskbarProgress&) = delete;

    void show(QWidget& window, double done) override
    {
        if (!list_)
            return;
        constexpr ULONGLONG kWhole = 1000;
        // The shell takes whole numbers: 0.25 becomes 250 of 1000. The clamp also keeps a negative
        // value from reaching the unsigned conversion.
        const auto part = static_cast<ULONGLONG>(std::clamp(done, 0.0, 1.0) * kWhole);
        list_->SetProgressValue(handleOf(window), part, kWhole);
    }

    void hide(QWidget& window) override
    {
        // No counterpart is needed in show: SetProgressValue itself brings back the normal bar on
        // a button without progress.
        if (list_)
            list_->SetProgressState(handleOf(window), TBPF_NOPROGRESS);
    }

private:
    // The taskbar button belongs to the top-level window, so a child widget is first resolved to
    // its window.
    static HWND handleOf(QWidget& window) { return reinterpret_cast<HWND>(window.window()->winId()); }

    bool comReady_ = false;
    ITaskbarList3* list_ = nullptr;
};

}  // namespace

std::unique_ptr<TaskbarProgress> makeSystemTaskbarProgress() { return std::make_unique<Win32TaskbarProgress>(); }

}  // namespace nimbra::gui
