/*
 * Brings each listed extension to one lower-case form and compares it with the file's own; the
 * Copied switch decides whether a match lets the file through or holds it back.
 */
#include "core/engine/ExtensionFilter.h"

#include "core/common/CopySettings.h"
#include "core/common/Text.h"

namespace nimbra {

std::string listedExtension(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // The star goes before the dot, so "*.TXT" becomes ".txt", while "*" or "." alone ends up
    // empty and names nothing.
    if (!text.empty() && text.front() == '*')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return text.empty() ? std::string() : lowerCase("." + std::string(text));
}

bool checkExtension(const CopySettings& settings, const std::string& path, char separator)
{
    const std::string extension = lowerCase(extensionOf(path, separator));
    const bool copied = settings.on(Switch::Copied);
    bool anyListed = false;
    for (int i = 0; i < kExtensionCount; ++i) {
        const std::string listed = listedExtension(settings.text(extensionField(i)));
        if (listed.empty())
            continue;
        anyListed = true;
        if (listed == extension)
            return copied;
    }
    // With no extension listed, no file passes, whichever way the switch stands.
    return anyListed ? !copied : false;
}

}  // namespace nimbra
