/*
 * Settles whether one copy goes ahead; skip and abort both return false, and the stop request
 * tells them apart.
 */
#include "core/engine/ConfirmCopy.h"

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"

namespace nimbra {

bool confirmCopy(const CopySettings& settings, RunState& state, UiPort& ui, const ConfirmQuestion& question,
                 const std::function<void()>& onYesToAll)
{
    state.currentFileName = question.fileName;
    // With OWCheck on, a new file is copied unasked; a replacement still reaches the question.
    if (!question.overwrite && settings.on(Switch::OWCheck))
        return true;
    switch (ui.askConfirm(question)) {
    case ConfirmAnswer::Yes: return true;
    case ConfirmAnswer::YesToAll:
        if (onYesToAll)
            onYesToAll();
        return true;
    case ConfirmAnswer::Abort: state.stop.request(); return false;
    case ConfirmAnswer::Skip: return false;
    }
    return false;
}

void stopAskingBeforeCopies(CopySettings& settings)
{
    // CopyEngine::copyOneFile tests CopyCheck before it asks, so later files go through without a
    // question.
    settings.set(Switch::CopyCheck, false);
    settings.setEnabled(Control::OWCheck, false);
}

}  // namespace nimbra
