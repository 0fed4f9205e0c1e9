/*
 * Chooses a drive from a list the caller supplies and composes device-control codes. The functions
 * keep no state and ask the system nothing, so a result is only as current as the list given.
 */
#include "core/media/Drives.h"

#include <algorithm>

namespace nimbra {

namespace {

bool isRemovableDrive(const std::vector<DriveInfo>& drives, const std::string& device)
{
    return std::any_of(drives.begin(), drives.end(),
                       [&](const DriveInfo& d) { return d.removable && d.device == device; });
}

}  // namespace

std::string findDriveOfType(const std::vector<DriveInfo>& drives)
{
    auto removable = std::find_if(drives.begin(), drives.end(), [](const DriveInfo& d) { return d.removable; });
    if (removable != drives.end())
        return removable->device;
    return drives.empty() ? std::string() : drives.front().device;
}

std::string loadMediaDrive(const std::string& saved, const std::vector<DriveInfo>& drives)
{
    // A saved drive that is unplugged, or listed but not removable, falls through to the default
    // choice.
    if (saved != NoSavedDrive && isRemovableDrive(drives, saved))
        return saved;
    return findDriveOfType(drives);
}

std::string driveHolding(const std::vector<DriveInfo>& drives, const std::string& mountPoint)
{
    const auto holder = std::find_if(drives.begin(), drives.end(), [&](const DriveInfo& d) {
        return d.removable && std::find(d.mountPoints.begin(), d.mountPoints.end(), mountPoint) != d.mountPoints.end();
    });
    return holder == drives.end() ? std::string() : holder->device;
}

std::uint32_t ctlCode(std::uint32_t deviceType, std::uint32_t function, std::uint32_t method, std::uint32_t access)
{
    // Nothing is masked, so method must stay below 4 and function below 4096. For example, type
    // 0x2D, function 0x202, method 0 and access 1 give 0x2D0000 + 0x4000 + 0x808 = 0x2D4808.
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

}  // namespace nimbra
