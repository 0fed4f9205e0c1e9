#pragma once

#include <string>

namespace nimbra {

namespace os {
class FileSystem;
}

enum class EnsureFolderResult { CouldNotCreate = 0, Existed = 1, Created = 2 };

// Creates `folder` with every missing folder above it, parents first.
EnsureFolderResult ensureFolder(os::FileSystem& fs, const std::string& folder);

// A folder as a person types it: "~" alone or before the separator stands for `home`;
// any other text, and any text when `home` is empty, is given back as it is.
std::string expandHomeFolder(const std::string& typed, char separator, const std::string& home);

// A path as a person, a command line or a script may write it, with "/" where the system's
// separator is another: the path helpers then see one separator.
std::string nativeSeparators(std::string path, char separator);

// A folder box's text as the path it stands for: "/" made the system's separator, then "~"
// expanded, as a run reads the box.
std::string typedFolder(const std::string& typed, char separator, const std::string& home);

// A file of the program's own state, <the user's state folder>/Nimbra/<name>; empty where
// the system gives no state folder.
std::string stateFilePath(const std::string& name, char separator);

}  // namespace nimbra
