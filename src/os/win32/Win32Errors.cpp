#include "os/Errors.h"
#include "os/FailureKinds.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace nimbra::os {
namespace {

constexpr int kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

// A folder where a file is asked for (ERROR_DIRECTORY) is a wrong path, as the messages
// have always said.
constexpr KindCodes kKinds[] = {
    {Failure::FileNotFound, {ERROR_FILE_NOT_FOUND}},
    {Failure::PathNotFound, {ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY, ERROR_BAD_PATHNAME}},
    {Failure::TooManyOpenFiles, {ERROR_TOO_MANY_OPEN_FILES}},
    {Failure::AccessDenied, {ERROR_ACCESS_DENIED, ERROR_PRIVILEGE_NOT_HELD}},
    {Failure::ReadPastEnd, {ERROR_HANDLE_EOF}},
    {Failure::DiskFull, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, kDiskQuotaExceeded}},
    {Failure::ReadOnlyMedium, {ERROR_WRITE_PROTECT}},
    {Failure::NameNotAllowed, {ERROR_INVALID_NAME}},
    {Failure::FileTooLarge, {ERROR_FILE_TOO_LARGE}},
    {Failure::NameTooLong, {ERROR_FILENAME_EXCED_RANGE}},
    {Failure::InputOutput, {ERROR_IO_DEVICE, ERROR_CRC}},
    {Failure::FileExists, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}},
    {Failure::InUse, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}},
    {Failure::CrossDevice, {ERROR_NOT_SAME_DEVICE}},
};

}  // namespace

std::span<const KindCodes> platformKinds() noexcept { return kKinds; }

bool isPlatformCode(const std::error_code& code) noexcept
{
    // The system's codes here are Win32 error numbers.
    return code.category() == std::system_category();
}

}  // namespace nimbra::os
