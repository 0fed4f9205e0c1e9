#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbra {

// A block device that holds a medium or can.
struct DriveInfo {
    std::string device;  // device name as stored in the settings, e.g. "sdb"
    std::string label;
    std::vector<std::string> mountPoints;
    bool removable = false;
};

enum class EjectResult {
    Ejected,
    NotFound,   // the drive cannot be opened or found
    Busy,       // in use, or the system refused
    NoService,  // no system bus or no disk service
};

// The system's drives and their eject; the GUI supplies it (UDisks2 on Linux).
class DriveService {
public:
    virtual ~DriveService() = default;
    virtual std::vector<DriveInfo> drives() = 0;
    // Unmounts the drive's file systems, then powers it off or ejects the medium.
    virtual EjectResult eject(const std::string& device) = 0;
};

// What the settings hold while no drive has been saved yet.
inline constexpr const char* NoSavedDrive = "0";

// The first removable drive in the given order; without one, the first drive listed
// (as the system disk stands in on a machine without removable drives); empty when
// there is no drive at all.
std::string findDriveOfType(const std::vector<DriveInfo>& drives);
// The saved drive when it is still removable, else findDriveOfType.
std::string loadMediaDrive(const std::string& saved, const std::vector<DriveInfo>& drives);
// Composes a device-control request code the Windows way.
std::uint32_t ctlCode(std::uint32_t deviceType, std::uint32_t function, std::uint32_t method, std::uint32_t access);

}  // namespace nimbra
