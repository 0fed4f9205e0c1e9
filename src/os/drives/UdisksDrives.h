#pragma once

#include "os/DriveService.h"

#include <QDBusConnection>

namespace nimbra::os {

// The removable drives and their eject through the UDisks2 disk service, the way desktop
// file managers do it. Every request forbids interactive authorisation, so no password
// prompt ever appears; a request the system does not allow is simply refused.
class UdisksDrives : public DriveService {
public:
    explicit UdisksDrives(QDBusConnection bus = QDBusConnection::systemBus());

    // Drives that are removable or take removable media, in the order of their device names.
    std::vector<DriveInfo> drives() override;
    // Only a drive of drives() can be ejected: a fixed disk is reported NotFound, never unmounted.
    EjectResult eject(const std::string& device) override;

private:
    QDBusConnection bus_;
};

}  // namespace nimbra::os
