#pragma once

#include "core/texts/Texts.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

enum class Sound { Default, Warning, Question };

enum class BoxKind {
    Warning,        // "警告"
    Error,          // "エラー"
    Information,    // "情報"
    Confirmation,   // "確認"
    PlatformError,  // the program's title as caption, error icon
};

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// A message for the person, by name and with its arguments; the front end words it in
// the chosen language and shows it in the form the catalogue gives it.
struct Notice {
    texts::Id message;
    std::vector<std::string> arguments = {};
};

// How a notice is shown: its box, its buttons and the sound played before it, if any.
struct NoticeForm {
    BoxKind kind = BoxKind::Information;
    Buttons buttons = Buttons::Ok;
    std::optional<Sound> sound;
};

namespace texts {

NoticeForm formOf(Id message);
std::string noticeText(const Notice& notice);

}  // namespace texts

std::string captionOf(BoxKind kind);
// "はい(&Y)", "いいえ(&N)", "キャンセル", "OK" in the chosen language.
std::string buttonText(Answer answer);

}  // namespace nimbra
