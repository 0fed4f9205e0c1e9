#pragma once

#include "core/common/UiPort.h"
#include "core/media/Drives.h"

#include <functional>
#include <string>

namespace nimbra {

using ShowMessage = std::function<Answer(const NoticeBox& box)>;

// The warning for an eject that did not happen; empty for one that did.
std::string ejectWarningText(EjectResult result);

// What the eject button does: ejects the selected drive and shows a failure in a warning
// box with an OK button and no sound; success is silent.
EjectResult ejectSelectedDrive(const std::string& device, DriveService& drives, const ShowMessage& showMessage);

}  // namespace nimbra
