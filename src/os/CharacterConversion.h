#pragma once

#include <optional>
#include <string>

namespace nimbra::os {

// Simple lower case of one Unicode code point.
char32_t lowerCodePoint(char32_t c);

// Text in the Windows form of Shift-JIS turned into UTF-8; nullopt when it is not valid.
std::optional<std::string> decodeCp932(const std::string& bytes);

}  // namespace nimbra::os
