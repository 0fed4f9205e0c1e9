#pragma once

#include <system_error>
#include <type_traits>

namespace nimbra::os {

// The kinds of failure the messages know, with the numbers the messages have always
// used. The OS layer reports the system's own codes (errno on Linux); each OS decides
// which of its codes belong to which kind, so that `error == Failure::DiskFull` holds on
// every system. A code of no kind is shown by its number.
enum class Failure {
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    ReadPastEnd = 100,
    DiskFull = 101,
    // Reasons a write fails although the medium has room; messages name them.
    ReadOnlyMedium = 19,
    NameNotAllowed = 123,
    FileTooLarge = 223,
    NameTooLong = 206,
    InputOutput = 1117,
    FileExists = 80,
    InUse = 32,
    // A rename between folders that lie on two mounts: the caller takes another way.
    CrossDevice = 17,
};

const std::error_category& failureCategory();
std::error_condition make_error_condition(Failure failure);

// A code of this system that belongs to the kind (ENOSPC for DiskFull on Linux), for
// failures that are decided rather than met: a refusal of the core's own, or a fault a
// test injects.
std::error_code platformError(Failure failure);

}  // namespace nimbra::os

template <>
struct std::is_error_condition_enum<nimbra::os::Failure> : std::true_type {
};
