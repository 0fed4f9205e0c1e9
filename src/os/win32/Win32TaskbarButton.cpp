/*
 * Shows progress on a window's taskbar button through the shell's ITaskbarList3 object. The
 * constructor starts COM and obtains the object; if that fails, the pointer stays null and both
 * progress methods do nothing. The destructor belongs on the constructing thread, because COM is
 * started and ended per thread.
 */
#include "os/TaskbarButton.h"

#include <algorithm>

#include <shobjidl.h>
#include <windows.h>

namespace nimbra::os {

namespace {

// The taskbar list object of the shell, made once for the window's lifetime.
class Win32TaskbarButton : public TaskbarButton {
public:
    Win32TaskbarButton()
    {
        // S_FALSE, for COM already started on this thread, also counts as success and needs its
        // own CoUninitialize.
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
    ~Win32TaskbarButton() override
    {
        // The object goes first: it must not be used once COM has ended.
        if (list_)
            list_->Release();
        if (comReady_)
            ::CoUninitialize();
    }
    Win32TaskbarButton(const Win32TaskbarButton&) = delete;
    Win32TaskbarButton& operator=(const Win32TaskbarButton&) = delete;

    void showProgress(std::uintptr_t window, double done) override
    {
        if (!list_)
            return;
        constexpr ULONGLONG kWhole = 1000;
        // Clamped before scaling, so 0.5 gives 500 of 1000 and 1.7 gives 1000.
        const auto part = static_cast<ULONGLONG>(std::clamp(done, 0.0, 1.0) * kWhole);
        list_->SetProgressValue(handleOf(window), part, kWhole);
    }

    void hideProgress(std::uintptr_t window) override
    {
        if (list_)
            list_->SetProgressState(handleOf(window), TBPF_NOPROGRESS);
    }

private:
    static HWND handleOf(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

    bool comReady_ = false;
    ITaskbarList3* list_ = nullptr;
};

}  // namespace

std::unique_ptr<TaskbarButton> makeSystemTaskbarButton() { return std::make_unique<Win32TaskbarButton>(); }

}  // namespace nimbra::os
