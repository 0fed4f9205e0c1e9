#include "core/engine/ConfirmCopy.h"

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"

namespace nimbra {

bool confirmCopy(CopySettings& settings, RunState& state, UiPort& ui, const ConfirmQuestion& question)
{
    state.currentFileName = question.fileName;
    if (!question.overwrite && settings.on(Switch::OWCheck))
        return true;
    switch (ui.askConfirm(question)) {
    case ConfirmAnswer::Yes: return true;
    case ConfirmAnswer::YesToAll:
        settings.set(Switch::CopyCheck, false);
        settings.setEnabled(Control::OWCheck, false);
        return true;
    case ConfirmAnswer::Abort: state.abortRequested = true; return false;
    case ConfirmAnswer::Skip: return false;
    }
    return false;
}

}  // namespace nimbra
