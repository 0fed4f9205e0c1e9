#include "os/Errors.h"
#include "os/FailureKinds.h"

#include <cerrno>

namespace nimbra::os {
namespace {

// EISDIR is access denied, as the home platform answers for a folder; EINVAL and EILSEQ
// are what FAT and NTFS drivers answer for names they cannot hold. EWOULDBLOCK is a lock
// that another holds, as Windows' lock violation is.
constexpr KindCodes kKinds[] = {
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
    {Failure::InUse, {EBUSY, ETXTBSY, EWOULDBLOCK}},
    {Failure::CrossDevice, {EXDEV}},
};

}  // namespace

std::span<const KindCodes> platformKinds() noexcept { return kKinds; }

bool isPlatformCode(const std::error_code& code) noexcept
{
    // Here the system's codes and the portable ones are both errno values.
    return code.category() == std::system_category() || code.category() == std::generic_category();
}

}  // namespace nimbra::os
