#include "os/Errors.h"
#include "os/FailureKinds.h"

#include <algorithm>
#include <cerrno>

namespace nimbra::os {
namespace {

// EISDIR is access denied, as the home platform answers for a folder; EINVAL and EILSEQ
// are what FAT and NTFS drivers answer for names they cannot hold.
constexpr struct {
    Failure kind;
    int codes[3];  // the first stands for the kind; 0 fills the rest
} kKinds[] = {
    {Failure::FileNotFound, {ENOENT}},
    {Failure::PathNotFound, {ENOTDIR, ELOOP}},
    {Failure::TooManyOpenFiles, {EMFILE, ENFILE}},
    {Failure::AccessDenied, {EACCES, EPERM, EISDIR}},
    {Failure::DiskFull, {ENOSPC, EDQUOT}},
    {Failure::ReadOnlyMedium, {EROFS}},
    {Failure::NameNotAllowed, {EINVAL, EILSEQ}},
    {Failure::FileTooLarge, {EFBIG}},
    {Failure::NameTooLong, {ENAMETOOLONG}},
    {Failure::InputOutput, {EIO}},
    {Failure::FileExists, {EEXIST}},
    {Failure::InUse, {EBUSY, ETXTBSY}},
};

}  // namespace

std::optional<Failure> kindOfPlatformCode(const std::error_code& code) noexcept
{
    // Here the system's codes and the portable ones are both errno values.
    if (code.value() == 0 || (code.category() != std::system_category() && code.category() != std::generic_category()))
        return std::nullopt;
    for (const auto& [kind, codes] : kKinds)
        if (std::ranges::find(codes, code.value()) != std::end(codes))
            return kind;
    return std::nullopt;
}

std::error_code platformError(Failure failure)
{
    for (const auto& [kind, codes] : kKinds)
        if (kind == failure)
            return {codes[0], std::system_category()};
    // No errno says "read past the end": the kind's own code stands for it.
    return {static_cast<int>(failure), failureCategory()};
}

}  // namespace nimbra::os
