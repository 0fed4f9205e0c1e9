#pragma once

#include "core/media/Drives.h"

#include <memory>

// The drive service of the system the window runs on.
std::unique_ptr<nimbra::DriveService> makeSystemDrives();
