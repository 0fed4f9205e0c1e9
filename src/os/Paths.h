#pragma once

#include <string>

namespace nimbra::os {

char pathSeparator();
// Folder holding the running executable, without a trailing separator.
std::string executableFolder();
// File name of the running executable, e.g. "nimbra".
std::string executableName();
// The user's home folder, without a trailing separator: $HOME, else the user database's
// entry; empty when neither can be had.
std::string homeFolder();
// $XDG_CONFIG_HOME or ~/.config; empty when neither can be had.
std::string userConfigFolder();
// $XDG_STATE_HOME or ~/.local/state; empty when neither can be had.
std::string userStateFolder();
// Where the dated copy log files go, ending with the separator. Each system has its own
// rule: on Linux the user's state folder ("…/Nimbra/"), whatever the program's folder.
std::string logFolder();

}  // namespace nimbra::os
