#include "core/engine/ExtensionFilter.h"

#include "core/common/CopySettings.h"
#include "core/common/Text.h"

namespace nimbra {

bool checkExtension(const CopySettings& settings, const std::string& path, char separator)
{
    const std::string extension = lowerCase(extensionOf(path, separator));
    const bool copied = settings.on(Switch::Copied);
    bool anyListed = false;
    for (int i = 0; i < kExtensionCount; ++i) {
        std::string listed = settings.text(extensionField(i));
        if (listed.empty())
            continue;
        anyListed = true;
        if (listed.front() != '.')
            listed.insert(listed.begin(), '.');
        if (lowerCase(listed) == extension)
            return copied;
    }
    return anyListed ? !copied : false;
}

}  // namespace nimbra
