#pragma once

namespace nimbra::os {

// Error codes as the messages know them: 2 file not found, 3 bad path,
// 4 too many open files, 5 access denied, 100 read past the end, 101 disk full;
// any other code is shown by number.
namespace error {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int ReadPastEnd = 100;
constexpr int DiskFull = 101;
}  // namespace error

}  // namespace nimbra::os
