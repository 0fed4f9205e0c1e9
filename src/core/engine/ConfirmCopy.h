#pragma once

#include "core/common/UiPort.h"

namespace nimbra {

class CopySettings;
struct RunState;

// Asks the user about one copy; true to copy. The abort choice sets AbortRequested,
// "yes to all" switches CopyCheck off for the rest of the run.
bool confirmCopy(CopySettings& settings, RunState& state, UiPort& ui, const ConfirmQuestion& question);

}  // namespace nimbra
