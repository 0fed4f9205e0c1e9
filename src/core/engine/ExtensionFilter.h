#pragma once

#include <string>

namespace nimbra {

class CopySettings;

// Whether the extension filter lets the file at `path` be copied.
bool checkExtension(const CopySettings& settings, const std::string& path, char separator);

}  // namespace nimbra
