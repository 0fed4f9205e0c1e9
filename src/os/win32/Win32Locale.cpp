#include "os/Locale.h"

#include "os/win32/Win32Api.h"

namespace nimbra::os {

// The POSIX variables first, in the C library's order, for shells that set them (and tests);
// else the language of the user's Windows interface, "ja-JP" written as "ja_JP".
std::string messagesLocale()
{
    std::wstring locale;
    for (const wchar_t* name : {L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
        locale = win32::environment(name);
        if (!locale.empty())
            break;
    }
    if (!locale.empty()) {
        const bool plainC = locale == L"C" || locale == L"POSIX" || locale.rfind(L"C.", 0) == 0;
        const std::wstring languages = win32::environment(L"LANGUAGE");
        if (!plainC && !languages.empty())
            return win32::narrow(languages);
        return win32::narrow(locale);
    }
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    std::string result = length > 1 ? win32::narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1))) : "";
    for (char& c : result) {
        if (c == '-')
            c = '_';
    }
    return result;
}

}  // namespace nimbra::os
