#include "os/Paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace nimbra::os {
namespace {

std::string executablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string fromEnvironment(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::string(home) + homeRelative;
}

}  // namespace

char pathSeparator() { return '/'; }

std::string executableFolder()
{
    std::string path = executablePath();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string executableName()
{
    std::string path = executablePath();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string userConfigFolder() { return fromEnvironment("XDG_CONFIG_HOME", "/.config"); }

std::string userStateFolder() { return fromEnvironment("XDG_STATE_HOME", "/.local/state"); }

bool folderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace nimbra::os
