/*
 * Creates folders with their missing parents and turns typed paths into native ones. The text
 * functions never touch the disk; only ensureFolder does, and it judges by what stands there at
 * the end. typedFolder chains the two rewriting steps in the order they need.
 */
#include "core/common/Folders.h"

#include "core/common/Text.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <algorithm>
#include <vector>

namespace nimbra {

EnsureFolderResult ensureFolder(os::FileSystem& fs, const std::string& folder)
{
    const char sep = fs.separator();
    std::string path = folder;
    // Stops at one character so that the root "/" is not emptied.
    while (path.size() > 1 && path.back() == sep)
        path.pop_back();
    // Whatever fails shows in the result: the folder is there at the end or it is not.
    std::error_code ignored;
    std::vector<std::string> missing;
    while (!path.empty() && fs.status(path, ignored).kind != os::EntryKind::Folder) {
        missing.push_back(path);
        auto at = path.rfind(sep);
        // A relative path's first part, or a folder right under the root, has no parent left to
        // look at.
        if (at == std::string::npos || at == 0)
            break;
        path.resize(at);
    }
    if (missing.empty())
        return EnsureFolderResult::Existed;
    // Collected deepest first, a/b/c before a/b, so walked backwards to make parents first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        fs.makeFolder(*it, ignored);
    return fs.status(folder, ignored).kind == os::EntryKind::Folder ? EnsureFolderResult::Created
                                                                    : EnsureFolderResult::CouldNotCreate;
}

std::string expandHomeFolder(const std::string& typed, char separator, const std::string& home)
{
    if (home.empty() || typed.empty() || typed[0] != '~' || (typed.size() > 1 && typed[1] != separator))
        return typed;
    std::string rest = typed.substr(1);
    // With the home "/" and "~/x", this gives "/x" instead of "//x".
    if (!rest.empty() && home.back() == separator)
        rest.erase(0, 1);
    return home + rest;
}

std::string nativeSeparators(std::string path, char separator)
{
    if (separator != '/')
        std::replace(path.begin(), path.end(), '/', separator);
    return path;
}

std::string typedFolder(const std::string& typed, char separator, const std::string& home)
{
    // Separators come first: where the separator is a backslash, "~/x" is only recognised as a
    // home path once its slash is converted.
    return expandHomeFolder(nativeSeparators(typed, separator), separator, home);
}

std::string stateFilePath(const std::string& name, char separator)
{
    const std::string state = os::userStateFolder();
    // Must be tested before withTrailing, which would make a bare separator of it and put the file
    // under the root.
    if (state.empty())
        return {};
    return withTrailing(state, separator) + "Nimbra" + separator + name;
}

}  // namespace nimbra
