/*
 * Finds the program's folders from the /proc link to the running executable, from environment
 * variables and from the user database. The executable's folder and name are cut from the same
 * resolved path at its last slash. The config and state folders share one lookup, and the log
 * folder builds on the state folder, with the current folder as its fallback. A failed lookup
 * gives an empty string, not an error.
 */
#include "os/Paths.h"

#include <pwd.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <vector>

namespace nimbra::os {
namespace {

std::string executablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length must come from n.
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string fromEnvironment(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    // Only an absolute value counts: with HOME=/home/a, XDG_CONFIG_HOME=conf is passed over and
    // the result is /home/a/.config.
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::string(home) + homeRelative;
}

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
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

std::string homeFolder()
{
    std::string home;
    if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') {
        home = value;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf may give -1 for no fixed limit, hence the fallback size. The strings of the
        // entry point into this buffer, so it must live until pw_dir is copied.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
            && found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    // "/home/a//" becomes "/home/a", but a lone "/" stays.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string userConfigFolder() { return fromEnvironment("XDG_CONFIG_HOME", "/.config"); }

std::string userStateFolder() { return fromEnvironment("XDG_STATE_HOME", "/.local/state"); }

std::string logFolder()
{
    // The program's folder may be writable (a build tree, ~/.local/bin) but is no place for
    // a user's records.
    const std::string state = userStateFolder();
    return (state.empty() ? currentFolder() : state) + "/Nimbra/";
}

}  // namespace nimbra::os
