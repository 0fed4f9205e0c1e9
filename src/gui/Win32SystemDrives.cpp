/*
 * Supplies the program's drive service on Windows: a new Win32Drives, owned by the caller.
 */
#include "gui/SystemDrives.h"
#include "os/win32/Win32Drives.h"

std::unique_ptr<nimbra::DriveService> makeSystemDrives() { return std::make_unique<nimbra::os::Win32Drives>(); }
