/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target.
 * TemporaryNames supplies the names from a running counter, and isTemporaryName recognises exactly
 * that pattern, so the two must change together.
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
constexpr std::size_t kDigits = 16;

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool isTemporaryName(std::string_view name)
{
    // The length, 8 + 16 + 5 = 29, is tested first, which keeps the iterator range below within
    // the name.
    return name.size() == kPrefix.size() + kDigits + kSuffix.size() && name.starts_with(kPrefix)
        && name.ends_with(kSuffix)
        && std::all_of(name.begin() + kPrefix.size(), name.end() - kSuffix.size(), isLowerHexDigit);
}

TemporaryNames::TemporaryNames() : next_(std::random_device{}()) {}

std::unique_ptr<os::Writer> TemporaryNames::create(os::Folder& folder, std::uint32_t permissions, std::string& name,
                                                   std::error_code& error)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        char text[40];
        // A counter of 0x1a2b gives ".nimbra-0000000000001a2b.part". The counter moves on even
        // when creation fails, so each attempt tries another name.
        std::snprintf(text, sizeof text, "%.*s%016llx%.*s", static_cast<int>(kPrefix.size()), kPrefix.data(),
                      static_cast<unsigned long long>(next_++), static_cast<int>(kSuffix.size()), kSuffix.data());
        name = text;
        if (auto writer = folder.createNew(name, permissions, error))
            return writer;
    }
    // After three failures no name is handed out, and error is what the last attempt left.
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
    // The chain stops at the first failure, so no later step overwrites its error; a short write
    // counts as failed too.
    const bool written =
        writer->write(content.data(), content.size(), error) == static_cast<std::int64_t>(content.size())
        && writer->sync(error) && writer->close(error);
    // The writer goes before the rename or removal, since some systems refuse either on an open
    // file.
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
    // Resolved first, so that the temporary file lies in the target's folder and the rename
    // replaces the target, not the link.
    const std::string target = fs.resolveLink(path);
    const auto folder = fs.openFolder(folderPart(target, fs.separator()), error);
    return folder && replaceWhole(*folder, namePart(target, fs.separator()), content, 0666, names, error);
}

}  // namespace nimbra
