#include "os/win32/Win32VolumeArrivals.h"

#include "os/win32/Win32Api.h"

#include <dbt.h>

#include <cstdio>

namespace nimbra::os::win32 {
namespace {

LRESULT CALLBACK arrivalsWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    } else if (const auto* arrivals =
                   reinterpret_cast<const VolumeArrivals*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        arrivals->heard(message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE thisModule() { return ::GetModuleHandleW(nullptr); }

// Registered once for the program; a second registration of the class fails harmlessly.
void registerWindowClass()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = arrivalsWindowProcedure;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = kVolumeArrivalsWindowClass;
    ::RegisterClassW(&windowClass);
}

}  // namespace

VolumeArrivals::VolumeArrivals(std::function<void(const std::string& root)> arrived) : arrived_(std::move(arrived))
{
    registerWindowClass();
    // WS_POPUP without WS_VISIBLE: top-level, so that the broadcasts reach it, and never seen.
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kVolumeArrivalsWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, thisModule(), this);
}

VolumeArrivals::~VolumeArrivals()
{
    if (window_ != nullptr)
        ::DestroyWindow(static_cast<HWND>(window_));
}

// A network drive's arrival names a share: it is a volume all the same. Each drive letter
// of the unit mask is one volume.
void VolumeArrivals::heard(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    if (message != WM_DEVICECHANGE || wParam != DBT_DEVICEARRIVAL || lParam == 0)
        return;
    // Any program of the desktop can send to the window: what it says is only a hint to look
    // at the volumes, each asked for its identity before it counts.
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME || header->dbch_size < sizeof(DEV_BROADCAST_VOLUME))
        return;
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
    for (int letter = 0; letter < 26; ++letter)
        if (volume->dbcv_unitmask & (1u << letter))
            arrived_(std::string{static_cast<char>('A' + letter), ':', '\\'});
}

std::string volumeIdOf(const std::wstring& root, std::uint32_t serial)
{
    if (::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE)
        return "share:" + narrow(root);
    wchar_t guid[MAX_PATH + 1] = {};
    if (::GetVolumeNameForVolumeMountPointW(root.c_str(), guid, MAX_PATH + 1))
        return "guid:" + narrow(guid);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(serial));
    return std::string("serial:") + digits;
}

// The root is asked in the form a folder's volume is asked in, so that the same volume
// has the same identity either way, whatever form the system accepts.
std::string volumeIdOfRoot(const std::string& root, std::error_code& error)
{
    wchar_t volumeRoot[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!::GetVolumePathNameW(apiPath(root).c_str(), volumeRoot, MAX_PATH + 1)
        || !::GetVolumeInformationW(volumeRoot, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        error = lastError();
        return {};
    }
    error.clear();
    return volumeIdOf(volumeRoot, serial);
}

}  // namespace nimbra::os::win32
