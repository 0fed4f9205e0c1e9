#include "core/common/PlatformError.h"

#include "os/Errors.h"

namespace nimbra {
namespace {

// Last code point of UTF-8 text (0 for empty text).
char32_t lastCodePoint(const std::string& text)
{
    if (text.empty())
        return 0;
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t length = text.size() - start;
    if (length == 1)
        return b(start);
    char32_t c = length == 2 ? (b(start) & 0x1F) : length == 3 ? (b(start) & 0x0F) : (b(start) & 0x07);
    for (std::size_t k = start + 1; k < text.size(); ++k)
        c = (c << 6) | (b(k) & 0x3F);
    return c;
}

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
    default: return "I/O エラー (" + std::to_string(code) + ")";
    }
}

void raiseIoError(int code) { throw PlatformError(ioErrorText(code)); }

std::string errorBoxText(const std::string& message)
{
    return isLetterDigitOrJapanese(lastCodePoint(message)) ? message + "." : message;
}

}  // namespace nimbra
