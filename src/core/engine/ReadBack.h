#pragma once

#include "core/engine/ContentHash.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

namespace nimbra {

class UiPort;
class Worker;

// A copy put in place, with the digest of what was read from its source.
struct WrittenCopy {
    std::shared_ptr<os::Folder> folder;
    std::string name;
    os::FileId id;     // of the file written: another one put at its name since is not read
    std::string path;  // the destination's, for texts
    std::int64_t size = 0;
    ContentDigest digest;
    // A date older than its source's: the next run then copies it again.
    std::int64_t provisionalSeconds = 0;
};

// A copy that reads back otherwise than its source did, or not at all.
struct ReadBackFailure {
    std::string path;
    std::error_code error;  // why it could not be read back; clear: it reads back otherwise
};

// Reads the copies back from their medium on the worker and compares each with the digest
// of its source, while the front end shows which copy and how far and keeps answering.
// A copy that fails is given its provisional date there, so that the next run copies it
// again, and the dates are put on the medium. Nothing when `stop` came first: the copies
// not read back by then stay as they are.
//
// Threads: called on the interface thread; the copies are read by a task on the worker.
std::optional<std::vector<ReadBackFailure>> readBack(Worker& worker, UiPort& ui, std::vector<WrittenCopy> copies,
                                                     std::stop_token stop);

}  // namespace nimbra
