/*
 * Lower-cases single code points by the C.UTF-8 locale's rules, whatever locale the program runs
 * in, and turns CP932 bytes into UTF-8 through iconv.
 */
#include "os/CharacterConversion.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#include <cerrno>

namespace nimbra::os {

char32_t lowerCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
}

std::optional<std::string> decodeCp932(const std::string& bytes)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room for the worst case: a half-width katakana is one byte in CP932 and three in UTF-8.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    // An invalid or cut-off sequence fails the whole conversion; no partial text is returned.
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace nimbra::os
