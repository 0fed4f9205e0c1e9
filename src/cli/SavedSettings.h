#pragma once

#include <string>

namespace nimbra {
class Session;
}  // namespace nimbra

namespace nimbra::cli {

// Loads the desktop program's saved switches and options into the session's settings
// (never writes them back).
bool loadSavedSettings(Session& session, std::string& error);

}  // namespace nimbra::cli
