#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

namespace nimbra::os::win32 {

// The class of the window that hears the arrivals, by which a test finds it.
inline constexpr const wchar_t* kVolumeArrivalsWindowClass = L"NimbraVolumeArrivals";

// Hears the volumes the system announces as arrived (a stick plugged in, a medium put in)
// and tells each one's root ("E:\"). The system announces them to every top-level window,
// and to no message-only window, so it keeps a top-level window of its own that is never
// shown.
//
// Threads: the thread that makes it, whose messages must be dispatched (the interface
// thread's event loop does it); `arrived` is called there.
class VolumeArrivals {
public:
    explicit VolumeArrivals(std::function<void(const std::string& root)> arrived);
    ~VolumeArrivals();
    VolumeArrivals(const VolumeArrivals&) = delete;
    VolumeArrivals& operator=(const VolumeArrivals&) = delete;

    // Called by the window for each message it gets.
    void heard(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const;

private:
    std::function<void(const std::string& root)> arrived_;
    void* window_ = nullptr;
};

// The os::Volume::id of the volume whose root this is, as a folder on it reports it;
// empty, with the reason in `error`, when the volume cannot be asked.
std::string volumeIdOfRoot(const std::string& root, std::error_code& error);
// The same from the root and the volume's serial number, for the volume already asked.
std::string volumeIdOf(const std::wstring& root, std::uint32_t serial);

}  // namespace nimbra::os::win32
