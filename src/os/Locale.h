#pragma once

#include <string>

namespace nimbra::os {

// The name of the locale that governs the person's messages ("en_GB.UTF-8", "ja_JP",
// "C.UTF-8"), or LANGUAGE's list of them ("de:ja"); empty when none is set.
std::string messagesLocale();

}  // namespace nimbra::os
