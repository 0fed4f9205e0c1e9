#pragma once

#include <string>

namespace nimbra {
class CopySettings;
namespace os {
class FileSystem;
}
}  // namespace nimbra

namespace nimbra::cli {

// Loads the desktop program's saved switches and options (never writes them back).
bool loadSavedSettings(os::FileSystem& fs, CopySettings& settings, std::string& error);

}  // namespace nimbra::cli
