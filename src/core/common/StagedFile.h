#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace nimbra {

namespace os {
class FileLock;
class FileSystem;
class Folder;
class Writer;
}  // namespace os

// A file is written under a temporary name beside its target and put in place in one
// step, so that nobody ever finds it half written. The temporary names are
// ".nimbra-<16 hex digits>.part", which lets a leftover of a killed run be recognised.
bool isTemporaryName(std::string_view name);
// The folders that hold files being written away from their own folders are named
// ".nimbra-<16 hex digits>.staging".
bool isStagingFolderName(std::string_view name);

class TemporaryNames {
public:
    // Starts at a random number, so that two programs writing into one folder rarely meet.
    TemporaryNames();

    // A new file under a fresh temporary name in `folder`, the name in `name`; nullptr
    // when three names in a row could not be created.
    std::unique_ptr<os::Writer> create(os::Folder& folder, std::uint32_t permissions, std::string& name,
                                       std::error_code& error);
    // A fresh staging folder's name.
    std::string nextStagingFolderName();

private:
    std::uint64_t next_;
};

// Puts `content` at `name` in `folder` through a temporary file whose data is on the
// medium before it takes the name: whatever stood there before stays whole on any failure.
bool replaceWhole(os::Folder& folder, const std::string& name, std::string_view content, std::uint32_t permissions,
                  TemporaryNames& names, std::error_code& error);

// The same for a file of the program's own (settings, state) given by its path. A file
// that is a link (kept with the user's other dotfiles) stays one: its target is replaced.
bool replaceWholeFile(os::FileSystem& fs, const std::string& path, std::string_view content, TemporaryNames& names,
                      std::error_code& error);

// The lock that writers of a file of the program's own, in this process or another, take
// around reading it, changing it and replacing it: a lock file beside it, "PATH.lock",
// waited for. Nothing where no lock can be had (a network share without locks): the
// write then goes ahead unlocked, as refusing it would lose what it holds for certain, a
// race only perhaps.
std::unique_ptr<os::FileLock> lockForChanging(os::FileSystem& fs, const std::string& path);

}  // namespace nimbra
