/*
 * Turns error codes into the text shown to a person, and into a PlatformError carrying that text.
 * The code itself does not travel with the exception, so a handler has only the message.
 */
#include "core/common/PlatformError.h"

#include "core/common/Text.h"
#include "core/texts/Texts.h"
#include "os/Errors.h"

#include <utility>

namespace nimbra {
namespace {

bool isLetterDigitOrJapanese(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // The gaps matter: 0xD7 and 0xF7 are the multiplication and division signs, and the half-width
    // range starts after that block's punctuation, so a half-width full stop gets no second stop.
    return (c >= 0x3040 && c <= 0x30FF)  // hiragana, katakana
        || (c >= 0x4E00 && c <= 0x9FFF)  // kanji
        || (c >= 0xFF10 && c <= 0xFF19)  // full-width digits
        || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)
        || (c >= 0xFF66 && c <= 0xFF9F)  // half-width katakana
        || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

}  // namespace

std::string ioErrorText(const std::error_code& error)
{
    using os::Failure;
    using texts::Id;
    static constexpr std::pair<Failure, Id> kTexts[] = {
        {Failure::FileNotFound, Id::IoFileNotFound},
        {Failure::PathNotFound, Id::IoPathNotFound},
        {Failure::TooManyOpenFiles, Id::IoTooManyOpenFiles},
        {Failure::AccessDenied, Id::IoAccessDenied},
        {Failure::ReadPastEnd, Id::IoReadPastEnd},
        {Failure::DiskFull, Id::IoDiskFull},
        {Failure::ReadOnlyMedium, Id::IoReadOnlyMedium},
        {Failure::NameNotAllowed, Id::IoNameNotAllowed},
        {Failure::FileTooLarge, Id::IoFileTooLarge},
        {Failure::NameTooLong, Id::IoNameTooLong},
        {Failure::InputOutput, Id::IoInputOutput},
        {Failure::FileExists, Id::IoFileExists},
        {Failure::InUse, Id::IoInUse},
    };
    // The first matching row wins. A code that matches none is told by its number alone, without
    // its category.
    for (const auto& [kind, text] : kTexts)
        if (error == kind)
            return texts::text(text);
    return texts::format(Id::IoOther, {std::to_string(error.value())});
}

void raiseIoError(const std::error_code& error) { throw PlatformError(ioErrorText(error)); }

std::string errorBoxText(const std::string& message)
{
    // Judges the whole last character, not its last byte: "Disk full" gains a ".", while a text
    // ending in "." or the Japanese full stop (0x3002) is left alone.
    return isLetterDigitOrJapanese(lastCodePoint(message)) ? message + "." : message;
}

}  // namespace nimbra
