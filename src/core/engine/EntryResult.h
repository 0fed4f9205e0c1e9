#pragma once

#include <cstdint>

namespace nimbra {

// Results of CheckEntry and CopyOneFile, and of a whole walk; any negative one stops the
// whole walk.
enum class EntryResult : std::int32_t {
    Done = 0,           // nothing more to do
    WalkNewFolder = 1,  // walk a folder the destination lacks
    WalkFolder = 2,     // walk a folder both sides have
    NotHandedOn = 3,    // file up to date, or new and not wanted
    NameRefused = 4,    // the destination cannot hold the file's name: told, and the walk goes on
    Failed = -1,        // unreadable source, or folder named like a file
    WriteFailed = -2,   // the destination could not be written
    Aborted = -3,
};

constexpr bool stopsWalk(EntryResult result) { return static_cast<std::int32_t>(result) < 0; }

}  // namespace nimbra
