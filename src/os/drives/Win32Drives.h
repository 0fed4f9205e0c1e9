#pragma once

#include "os/DriveService.h"

namespace nimbra::os {

// The drive letters and their eject through the volume's device interface.
class Win32Drives : public DriveService {
public:
    // Every drive letter from B to Z with a root; removable drives and CD drives count as
    // removable. The device is the lower-case letter, as the settings keep it.
    std::vector<DriveInfo> drives() override;
    // Locks and dismounts the volume, allows its removal and ejects the medium.
    EjectResult eject(const std::string& device) override;
};

}  // namespace nimbra::os
