#pragma once

#include "os/DriveService.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbra {

using os::DriveInfo;
using os::DriveService;
using os::EjectResult;

// What the settings hold while no drive has been saved yet.
inline constexpr const char* NoSavedDrive = "0";

// The first removable drive in the given order; without one, the first drive listed
// (as the system disk stands in on a machine without removable drives); empty when
// there is no drive at all.
std::string findDriveOfType(const std::vector<DriveInfo>& drives);
// The saved drive when it is still removable, else findDriveOfType.
std::string loadMediaDrive(const std::string& saved, const std::vector<DriveInfo>& drives);
// The removable drive that has a file system mounted at `mountPoint`; empty when none has.
std::string driveHolding(const std::vector<DriveInfo>& drives, const std::string& mountPoint);
// Composes a device-control request code the Windows way.
std::uint32_t ctlCode(std::uint32_t deviceType, std::uint32_t function, std::uint32_t method, std::uint32_t access);

}  // namespace nimbra
