#include "gui/EjectAction.h"

#include "core/texts/Notices.h"
#include "core/texts/Texts.h"

namespace nimbra {

std::string ejectWarningText(EjectResult result)
{
    switch (result) {
    // Success has no text; ejectSelectedDrive opens no box for it.
    case EjectResult::Ejected: return {};
    case EjectResult::NotFound: return texts::text(texts::Id::EjectInvalidDrive);
    case EjectResult::Busy: return texts::text(texts::Id::EjectBusy);
    case EjectResult::NoService: return texts::text(texts::Id::EjectNoService);
    }
    return {};
}

EjectResult ejectSelectedDrive(const std::string& device, DriveService& drives, const ShowMessage& showMessage)
{
    const EjectResult result = drives.eject(device);
    if (result != EjectResult::Ejected)
        showMessage(texts::boxOf(BoxKind::Warning, ejectWarningText(result), Buttons::Ok));
    return result;
}

}  // namespace nimbra
