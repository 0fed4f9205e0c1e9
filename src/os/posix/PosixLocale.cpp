#include "os/Locale.h"

#include <cstdlib>
#include <string_view>

namespace nimbra::os {
namespace {

std::string_view variable(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

bool isPlainC(std::string_view locale)
{
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

}  // namespace

// The precedence the C library gives the variables for LC_MESSAGES; LANGUAGE's list
// outranks them unless the locale is C, as in GNU programs.
std::string messagesLocale()
{
    std::string_view locale = variable("LC_ALL");
    if (locale.empty())
        locale = variable("LC_MESSAGES");
    if (locale.empty())
        locale = variable("LANG");
    const std::string_view languages = variable("LANGUAGE");
    if (!isPlainC(locale) && !languages.empty())
        return std::string(languages);
    return std::string(locale);
}

}  // namespace nimbra::os
