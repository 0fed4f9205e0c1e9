#include "core/common/UiPort.h"

namespace nimbra {

std::string captionOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return "警告";
    case BoxKind::Error: return "エラー";
    case BoxKind::Information: return "情報";
    case BoxKind::Confirmation: return "確認";
    case BoxKind::PlatformError: return "Nimbra";
    }
    return {};
}

std::string buttonText(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "キャンセル";
    case Answer::Yes: return "はい(&Y)";
    case Answer::No: return "いいえ(&N)";
    }
    return {};
}

}  // namespace nimbra
