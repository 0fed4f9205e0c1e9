#pragma once

#include <string>

namespace nimbra::os {

char pathSeparator();
// Folder holding the running executable, without a trailing separator.
std::string executableFolder();
// File name of the running executable, e.g. "nimbra".
std::string executableName();
// $XDG_CONFIG_HOME or ~/.config; empty when neither can be had.
std::string userConfigFolder();
// $XDG_STATE_HOME or ~/.local/state; empty when neither can be had.
std::string userStateFolder();
// Whether the current user may create files in `folder`.
bool folderWritable(const std::string& folder);
std::string currentFolder();

}  // namespace nimbra::os
