#include "core/common/UiPort.h"

#include "core/texts/Texts.h"

namespace nimbra {

std::string captionOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return texts::text(texts::Id::CaptionWarning);
    case BoxKind::Error: return texts::text(texts::Id::CaptionError);
    case BoxKind::Information: return texts::text(texts::Id::CaptionInformation);
    case BoxKind::Confirmation: return texts::text(texts::Id::CaptionConfirmation);
    case BoxKind::PlatformError: return texts::text(texts::Id::ProgramName);
    }
    return {};
}

std::string buttonText(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return texts::text(texts::Id::ButtonOk);
    case Answer::Cancel: return texts::text(texts::Id::ButtonCancel);
    case Answer::Yes: return texts::text(texts::Id::ButtonYes);
    case Answer::No: return texts::text(texts::Id::ButtonNo);
    }
    return {};
}

}  // namespace nimbra
