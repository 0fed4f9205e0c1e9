#pragma once

#include "core/common/UiPort.h"

#include <functional>

namespace nimbra {

class CopySettings;
struct RunState;

// Asks the user about one copy; true to copy. The abort choice sets AbortRequested;
// "yes to all" copies and calls `onYesToAll`, where the run switches the questions off.
bool confirmCopy(const CopySettings& settings, RunState& state, UiPort& ui, const ConfirmQuestion& question,
                 const std::function<void()>& onYesToAll);

// What "yes to all" changes for the rest of the run: no question before a copy.
void stopAskingBeforeCopies(CopySettings& settings);

}  // namespace nimbra
