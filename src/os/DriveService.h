#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nimbra::os {

// A drive that holds a medium or can.
struct DriveInfo {
    std::string device;  // the name the settings keep: "sdb" on Linux, "e" on Windows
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

// The system's drives and their eject. Only the window uses them, so their services live
// apart in os/drives and only the window links them: UDisks2 through Qt's D-Bus module on
// Linux, the volume's device interface on Windows.
class DriveService {
public:
    virtual ~DriveService() = default;
    virtual std::vector<DriveInfo> drives() = 0;
    // Takes the drive's file systems away, then powers it off or ejects the medium.
    virtual EjectResult eject(const std::string& device) = 0;
};

// The drive service of the system the program runs on.
std::unique_ptr<DriveService> makeSystemDrives();

}  // namespace nimbra::os
