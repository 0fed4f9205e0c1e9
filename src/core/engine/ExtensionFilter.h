#pragma once

#include <string>
#include <string_view>

namespace nimbra {

class CopySettings;

// ".txt" for "txt", ".TXT", "*.txt" or " txt ": how people write a listed extension;
// empty when it names none.
std::string listedExtension(std::string_view text);

// Whether the extension filter lets the file at `path` be copied.
bool checkExtension(const CopySettings& settings, const std::string& path, char separator);

}  // namespace nimbra
