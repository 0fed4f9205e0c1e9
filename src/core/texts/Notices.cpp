/*
 * Turns a message id and its arguments into a complete box that a front end can show without
 * further lookups. A table in formOf picks the kind, the buttons and the sound, while the words
 * come from the text catalogue. Both ways of building a box meet in the overload that takes a
 * kind; it derives the caption from that kind and the declining answer from the button row, so the
 * parts of a box agree with each other.
 */
#include "core/texts/Notices.h"

#include <algorithm>

namespace nimbra {
namespace {

using texts::Id;

// How a notice is shown: its box, its buttons and the sound played before it, if any.
struct NoticeForm {
    BoxKind kind = BoxKind::Information;
    Buttons buttons = Buttons::Ok;
    std::optional<Sound> sound;
};

// An id with no case here falls to the default: an information box with OK and no sound. So a new
// notice that asks a question needs its own case, or it appears without a way to say no. For
// example, SameFolders gives a warning box with OK and Sound::Warning.
NoticeForm formOf(Id message)
{
    switch (message) {
    case Id::SourceNotGiven:
    case Id::SourceMissing:
    case Id::SourceNotAFolder:
    case Id::DestinationNotAFolder:
    case Id::DestinationNotGiven:
    case Id::DestinationMissing:
    case Id::DestinationGoneRefused:
    case Id::DestinationMovedRefused:
    case Id::SameFolders: return {BoxKind::Warning, Buttons::Ok, Sound::Warning};
    case Id::DestinationNotRemembered:
    case Id::FolderNotCreated:
    case Id::FolderIsFileInDestination: return {BoxKind::Warning, Buttons::Ok, std::nullopt};
    case Id::SourceUnreadable: return {BoxKind::Warning, Buttons::Ok, Sound::Default};
    case Id::ScriptFileMissing:
    case Id::DestinationFull:
    case Id::WriteFailedAt:
    case Id::NamesClashInDestination: return {BoxKind::Error, Buttons::Ok, Sound::Warning};
    case Id::SettingsFolderFailed: return {BoxKind::Error, Buttons::Ok, Sound::Default};
    case Id::EndDone:
    case Id::EndNothingToCopy:
    case Id::EndWithErrors:
    case Id::EndWithUnreadFolders:
    case Id::EndWithFailedFiles:
    case Id::EndWithOneFailedFile:
    case Id::EndWithUnverifiedFiles:
    case Id::EndWithOneUnverifiedFile:
    case Id::DryRunEnd: return {BoxKind::Information, Buttons::Ok, Sound::Default};
    case Id::RunAborted: return {BoxKind::Information, Buttons::Ok, Sound::Question};
    case Id::DestinationCreateQuestion: return {BoxKind::Confirmation, Buttons::YesNo, std::nullopt};
    case Id::DestinationGoneQuestion:
    case Id::DestinationMovedQuestion: return {BoxKind::Confirmation, Buttons::YesNo, Sound::Warning};
    case Id::StartQuestion:
    case Id::ScriptPause: return {BoxKind::Confirmation, Buttons::OkCancel, Sound::Default};
    case Id::PlatformFailure: return {BoxKind::PlatformError, Buttons::Ok, std::nullopt};
    default: return {};
    }
}

std::string buttonText(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return texts::text(Id::ButtonOk);
    case Answer::Cancel: return texts::text(Id::ButtonCancel);
    case Answer::Yes: return texts::text(Id::ButtonYes);
    case Answer::No: return texts::text(Id::ButtonNo);
    }
    // Reached only by a value outside the enumerators, since every Answer has a case above.
    return {};
}

// Left to right; the last declines (Cancel, No, or the only OK).
std::vector<BoxButton> rowOf(Buttons buttons)
{
    // Each Buttons value must yield at least one answer, because boxOf reads row.back() and
    // accepted() reads row.front(). YesNo gives Yes, No, so No declines; with Ok the single button
    // both accepts and declines.
    std::vector<Answer> answers;
    switch (buttons) {
    case Buttons::Ok: answers = {Answer::Ok}; break;
    case Buttons::OkCancel: answers = {Answer::Ok, Answer::Cancel}; break;
    case Buttons::YesNo: answers = {Answer::Yes, Answer::No}; break;
    }
    std::vector<BoxButton> row;
    for (Answer answer : answers)
        row.push_back({answer, buttonText(answer)});
    return row;
}

}  // namespace

const std::string& NoticeBox::textOf(Answer answer) const
{
    // Static, so the reference returned for an absent button stays valid. A reference to a found
    // button's text holds only while this box lives and its row is unchanged.
    static const std::string noButton;
    const auto button =
        std::find_if(row.begin(), row.end(), [answer](const BoxButton& b) { return b.answer == answer; });
    return button != row.end() ? button->text : noButton;
}

namespace texts {

NoticeBox boxOf(const Notice& notice)
{
    const NoticeForm form = formOf(notice.message);
    NoticeBox box = boxOf(form.kind, noticeText(notice), form.buttons);
    // The overload called above leaves the sound empty, so it is filled in here.
    box.sound = form.sound;
    return box;
}

NoticeBox boxOf(BoxKind kind, std::string text, Buttons buttons)
{
    std::vector<BoxButton> row = rowOf(buttons);
    // Taken before the row is moved into the box, after which its last element can no longer be
    // relied on.
    const Answer declined = row.back().answer;
    return {kind, captionOf(kind), std::move(text), buttons, std::move(row), declined, std::nullopt};
}

std::string noticeText(const Notice& notice) { return format(notice.message, notice.arguments); }

}  // namespace texts

std::string captionOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return texts::text(Id::CaptionWarning);
    case BoxKind::Error: return texts::text(Id::CaptionError);
    case BoxKind::Information: return texts::text(Id::CaptionInformation);
    case BoxKind::Confirmation: return texts::text(Id::CaptionConfirmation);
    case BoxKind::PlatformError: return texts::text(Id::ProgramName);
    }
    return {};
}

}  // namespace nimbra
