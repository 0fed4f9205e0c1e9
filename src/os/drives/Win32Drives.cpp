#include "os/drives/Win32Drives.h"

#include "os/win32/Win32Api.h"

#include <winioctl.h>

#include <cctype>

namespace nimbra::os {

namespace {

// While a drive is asked, the system must not put up a box of its own (such as asking for
// a disk in an empty drive); the thread's earlier mode comes back on every way out.
class NoCriticalErrorBoxes {
public:
    NoCriticalErrorBoxes() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
    ~NoCriticalErrorBoxes() { ::SetThreadErrorMode(previous_, nullptr); }
    NoCriticalErrorBoxes(const NoCriticalErrorBoxes&) = delete;
    NoCriticalErrorBoxes& operator=(const NoCriticalErrorBoxes&) = delete;

private:
    DWORD previous_ = 0;
};

std::wstring rootOf(wchar_t letter) { return {letter, L':', L'\\'}; }

std::string volumeLabel(const std::wstring& root)
{
    wchar_t label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return win32::narrow(label);
}

bool request(HANDLE volume, DWORD code, void* input = nullptr, DWORD inputSize = 0)
{
    DWORD returned = 0;
    return ::DeviceIoControl(volume, code, input, inputSize, nullptr, 0, &returned, nullptr) != FALSE;
}

// A CD drive opens for reading only; other drives need writing to be locked.
win32::Handle openVolume(wchar_t letter)
{
    const std::wstring volume = {L'\\', L'\\', L'.', L'\\', letter, L':'};
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    win32::Handle handle(
        ::CreateFileW(volume.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.valid())
        handle.reset(::CreateFileW(volume.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    return handle;
}

}  // namespace

std::vector<DriveInfo> Win32Drives::drives()
{
    NoCriticalErrorBoxes quiet;
    std::vector<DriveInfo> result;
    const DWORD letters = ::GetLogicalDrives();
    for (wchar_t letter = L'B'; letter <= L'Z'; ++letter) {
        if (!(letters & (1u << (letter - L'A'))))
            continue;
        const std::wstring root = rootOf(letter);
        const UINT type = ::GetDriveTypeW(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN)
            continue;
        DriveInfo drive;
        drive.device = std::string(1, static_cast<char>('a' + (letter - L'A')));
        drive.removable = type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
        drive.label = volumeLabel(root);
        drive.mountPoints.push_back(win32::narrow(root));
        result.push_back(std::move(drive));
    }
    return result;
}

EjectResult Win32Drives::eject(const std::string& device)
{
    if (device.size() != 1 || !std::isalpha(static_cast<unsigned char>(device[0])))
        return EjectResult::NotFound;
    const auto letter = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(device[0])));
    NoCriticalErrorBoxes quiet;
    const win32::Handle volume = openVolume(letter);
    if (!volume.valid())
        return EjectResult::NotFound;
    // A volume with open files cannot be locked: that is the drive in use.
    if (!request(volume.get(), FSCTL_LOCK_VOLUME) || !request(volume.get(), FSCTL_DISMOUNT_VOLUME))
        return EjectResult::Busy;
    PREVENT_MEDIA_REMOVAL allow{FALSE};
    request(volume.get(), IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow);
    return request(volume.get(), IOCTL_DISK_EJECT_MEDIA) ? EjectResult::Ejected : EjectResult::Busy;
}

std::unique_ptr<DriveService> makeSystemDrives() { return std::make_unique<Win32Drives>(); }

}  // namespace nimbra::os
