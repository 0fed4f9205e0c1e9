#include "core/common/PlatformError.h"

#include "core/common/Text.h"
#include "os/Errors.h"

namespace nimbra {
namespace {

bool isLetterDigitOrJapanese(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return (c >= 0x3040 && c <= 0x30FF)     // hiragana, katakana
        || (c >= 0x4E00 && c <= 0x9FFF)     // kanji
        || (c >= 0xFF10 && c <= 0xFF19)     // full-width digits
        || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)
        || (c >= 0xFF66 && c <= 0xFF9F)     // half-width katakana
        || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

}  // namespace

std::string ioErrorText(int code)
{
    switch (code) {
    case os::error::FileNotFound: return "ファイルが見つかりません";
    case os::error::PathNotFound: return "ファイル名の指定が間違っています";
    case os::error::TooManyOpenFiles: return "オープンしたファイルが多すぎます";
    case os::error::AccessDenied: return "ファイルへのアクセスが拒否されました";
    case os::error::ReadPastEnd: return "ファイルの末尾以降を読み込みました";
    case os::error::DiskFull: return "ディスクがいっぱいです";
    case os::error::ReadOnlyMedium: return "書き込み禁止のメディアです";
    case os::error::NameNotAllowed: return "この名前はここでは使えません";
    case os::error::FileTooLarge: return "このファイルシステムには大きすぎるファイルです";
    case os::error::NameTooLong: return "名前が長すぎます";
    case os::error::InputOutput: return "デバイスの入出力エラーです";
    case os::error::FileExists: return "同じ名前のファイルがあります";
    case os::error::InUse: return "ほかのプログラムが使用中です";
    default: return "I/O エラー (" + std::to_string(code) + ")";
    }
}

void raiseIoError(int code) { throw PlatformError(ioErrorText(code)); }

std::string errorBoxText(const std::string& message)
{
    return isLetterDigitOrJapanese(lastCodePoint(message)) ? message + "." : message;
}

}  // namespace nimbra
