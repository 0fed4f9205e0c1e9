#pragma once

#include <cstdint>

namespace nimbra {

// Results of checkEntry and copyOneFile; any negative one stops the whole walk.
using EntryResult = std::int32_t;

namespace entry {
constexpr EntryResult Done = 0;           // nothing more to do
constexpr EntryResult WalkNewFolder = 1;  // walk a folder the destination lacks
constexpr EntryResult WalkFolder = 2;     // walk a folder both sides have
constexpr EntryResult NotHandedOn = 3;    // file up to date, or new and not wanted
constexpr EntryResult Failed = -1;        // unreadable source, or folder named like a file
constexpr EntryResult WriteFailed = -2;   // the destination could not be written
constexpr EntryResult Aborted = -3;
}  // namespace entry

}  // namespace nimbra
