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

// One button of a box: its words and the answer it gives, which is its role.
struct BoxButton {
    Answer answer;
    std::string text;  // "はい(&Y)", "キャンセル", "OK" in the chosen language
};

// A box whole, in the chosen language: each front end shows it from this alone (the
// window as a message box, the terminal as a "CAPTION: TEXT" line and its question).
struct NoticeBox {
    BoxKind kind = BoxKind::Information;  // says the icon
    std::string caption;
    std::string text;
    Buttons buttons = Buttons::Ok;
    std::vector<BoxButton> row;    // left to right; the first is the default and accepts
    Answer declined = Answer::Ok;  // Escape, the close box, and a box that no one may answer
    std::optional<Sound> sound;    // played before the box is shown

    Answer accepted() const { return row.front().answer; }
    // The words of the button that gives this answer; empty where the box has none.
    const std::string& textOf(Answer answer) const;
};

namespace texts {

// The notice in the form the catalogue gives it: its box, buttons and sound.
NoticeBox boxOf(const Notice& notice);
// A box of a front end's own, outside the run's notices; it makes no sound.
NoticeBox boxOf(BoxKind kind, std::string text, Buttons buttons);
std::string noticeText(const Notice& notice);

}  // namespace texts

std::string captionOf(BoxKind kind);

}  // namespace nimbra
