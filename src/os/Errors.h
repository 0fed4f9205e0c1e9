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
// Reasons a write fails although the medium has room; messages name them.
constexpr int ReadOnlyMedium = 19;
constexpr int NameNotAllowed = 123;
constexpr int FileTooLarge = 223;
constexpr int NameTooLong = 206;
constexpr int InputOutput = 1117;
constexpr int FileExists = 80;
constexpr int InUse = 32;
}  // namespace error

}  // namespace nimbra::os
