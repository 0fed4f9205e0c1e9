#include "core/common/PlatformError.h"

#include "core/common/Text.h"
#include "core/texts/Texts.h"
#include "os/Errors.h"

namespace nimbra {
namespace {

bool isLetterDigitOrJapanese(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return (c >= 0x3040 && c <= 0x30FF)  // hiragana, katakana
        || (c >= 0x4E00 && c <= 0x9FFF)  // kanji
        || (c >= 0xFF10 && c <= 0xFF19)  // full-width digits
        || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)
        || (c >= 0xFF66 && c <= 0xFF9F)  // half-width katakana
        || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

}  // namespace

std::string ioErrorText(int code)
{
    using texts::Id;
    switch (code) {
    case os::error::FileNotFound: return texts::text(Id::IoFileNotFound);
    case os::error::PathNotFound: return texts::text(Id::IoPathNotFound);
    case os::error::TooManyOpenFiles: return texts::text(Id::IoTooManyOpenFiles);
    case os::error::AccessDenied: return texts::text(Id::IoAccessDenied);
    case os::error::ReadPastEnd: return texts::text(Id::IoReadPastEnd);
    case os::error::DiskFull: return texts::text(Id::IoDiskFull);
    case os::error::ReadOnlyMedium: return texts::text(Id::IoReadOnlyMedium);
    case os::error::NameNotAllowed: return texts::text(Id::IoNameNotAllowed);
    case os::error::FileTooLarge: return texts::text(Id::IoFileTooLarge);
    case os::error::NameTooLong: return texts::text(Id::IoNameTooLong);
    case os::error::InputOutput: return texts::text(Id::IoInputOutput);
    case os::error::FileExists: return texts::text(Id::IoFileExists);
    case os::error::InUse: return texts::text(Id::IoInUse);
    default: return texts::format(Id::IoOther, {std::to_string(code)});
    }
}

void raiseIoError(int code) { throw PlatformError(ioErrorText(code)); }

std::string errorBoxText(const std::string& message)
{
    return isLetterDigitOrJapanese(lastCodePoint(message)) ? message + "." : message;
}

}  // namespace nimbra
