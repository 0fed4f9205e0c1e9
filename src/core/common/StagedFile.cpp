/*
 * Writes files under names of the program's own and renames them into place once complete. Names
 * are made by ownName and recognised by isOwnName, which share the same constants and must change
 * together. replaceWholeFile finds the real target and its folder, then leaves the work to
 * replaceWhole. A caller that reads, changes and replaces a file holds lockForChanging around all
 * three steps.
 */
#include "core/common/StagedFile.h"

#include "core/common/Text.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace nimbra {
namespace {

constexpr std::string_view kPrefix = ".nimbra-";
constexpr std::string_view kSuffix = ".part";
constexpr std::string_view kStagingSuffix = ".staging";
constexpr std::size_t kDigits = 16;

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool isOwnName(std::string_view name, std::string_view suffix)
{
    // The length is tested first, so the iterators below stay inside the name. Only lower-case
    // digits pass, as ownName writes no others.
    return name.size() == kPrefix.size() + kDigits + suffix.size() && name.starts_with(kPrefix)
        && name.ends_with(suffix)
        && std::all_of(name.begin() + kPrefix.size(), name.end() - suffix.size(), isLowerHexDigit);
}

std::string ownName(std::uint64_t number, std::string_view suffix)
{
    // The longest name, a staging folder's, is 8 + 16 + 8 = 32 characters and the closing zero.
    char text[48];
    std::snprintf(text, sizeof text, "%.*s%016llx%.*s", static_cast<int>(kPrefix.size()), kPrefix.data(),
                  static_cast<unsigned long long>(number), static_cast<int>(suffix.size()), suffix.data());
    return text;
}

}  // namespace

bool isTemporaryName(std::string_view name) { return isOwnName(name, kSuffix); }

bool isStagingFolderName(std::string_view name) { return isOwnName(name, kStagingSuffix); }

TemporaryNames::TemporaryNames() : next_(std::random_device{}()) {}

std::string TemporaryNames::nextStagingFolderName() { return ownName(next_++, kStagingSuffix); }

std::unique_ptr<os::Writer> TemporaryNames::create(os::Folder& folder, std::uint32_t permissions, std::string& name,
                                                   std::error_code& error)
{
    // Each attempt takes the next number, so a name already in use is not tried again. Any failure
    // uses up an attempt, not just a taken name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        name = ownName(next_++, kSuffix);
        if (auto writer = folder.createNew(name, permissions, error))
            return writer;
    }
    name.clear();
    return nullptr;
}

bool replaceWhole(os::Folder& folder, const std::string& name, std::string_view content, std::uint32_t permissions,
                  TemporaryNames& names, std::error_code& error)
{
    std::string temporary;
    auto writer = names.create(folder, permissions, temporary, error);
    if (!writer)
        return false;
    // The order matters: a short write counts as a failure, the data is synced before the close,
    // and a failed close also keeps the file from being renamed.
    const bool written =
        writer->write(content.data(), content.size(), error) == static_cast<std::int64_t>(content.size())
        && writer->sync(error) && writer->close(error);
    // Let go before the rename or removal, since Windows can refuse either while the file is open.
    writer.reset();
    if (written && folder.rename(temporary, name, error))
        return true;
    std::error_code ignored;  // the first failure is the one to tell
    folder.remove(temporary, ignored);
    return false;
}

bool replaceWholeFile(os::FileSystem& fs, const std::string& path, std::string_view content, TemporaryNames& names,
                      std::error_code& error)
{
    // The temporary file has to lie beside the link's target: a rename onto the link itself would
    // replace the link.
    const std::string target = fs.resolveLink(path);
    const auto folder = fs.openFolder(folderPart(target, fs.separator()), error);
    return folder && replaceWhole(*folder, namePart(target, fs.separator()), content, 0666, names, error);
}

std::unique_ptr<os::FileLock> lockForChanging(os::FileSystem& fs, const std::string& path)
{
    std::error_code ignored;
    // The lock is on a file of its own because a replacement puts a new file at `path`; a lock on
    // the old one would no longer guard it.
    return fs.lockFile(path + ".lock", os::LockWait::Wait, ignored);
}

}  // namespace nimbra
