/*
 * Lowers code points and decodes code page 932 through Windows' conversion functions, with UTF-16
 * as the form in between. Neither function keeps state, and they report failure differently:
 * lowerCodePoint returns its input unchanged, decodeCp932 returns nullopt.
 */
#include "os/CharacterConversion.h"

#include "os/win32/Win32Api.h"

namespace nimbra::os {

char32_t lowerCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return c;
    wchar_t in[2] = {};
    int length = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        // U+10400 becomes D801 DC00: 0x400 >> 10 is 1, and the low ten bits are 0.
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        length = 2;
    }
    // Simple case mapping maps one code point to one code point, so the length stays.
    wchar_t out[2] = {};
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 2, nullptr, nullptr, 0) != length)
        return c;
    if (length == 1)
        return out[0];
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
}

std::optional<std::string> decodeCp932(const std::string& bytes)
{
    // MultiByteToWideChar fails on a size of zero, which would turn empty text into nullopt.
    if (bytes.empty())
        return std::string();
    constexpr UINT kCp932 = 932;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return win32::narrow(wide);
}

}  // namespace nimbra::os
