#pragma once

#include "core/common/Worker.h"
#include "os/FileSystem.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nimbra {

// A destination folder read once, where each look-up by name would cost a trip over the
// network: its entries by name, which names it holds in any case, and its subfolders in
// the order the walk meets them.
struct ListedFolder {
    std::unordered_map<std::string, os::ListedEntry> entries;
    std::unordered_set<std::string> foldedNames;
    std::vector<std::string> folders;  // not links
};

// Reads `folder` into a ListedFolder; nothing when it cannot be listed.
std::unique_ptr<ListedFolder> readListedFolder(os::Folder& folder, std::error_code& error);

// The subfolders of one destination level, opened and read a few ahead of the walk on the
// worker's pool: on a remote disk each open and each listing waits on the wire, and the
// walk then finds the next folders read already. The walk meets the subfolders in the
// order of the level's listing; a folder it passes over is simply dropped.
//
// A name that the destination may take for another (one of another case met already at
// this level, one with non-ASCII bytes) is not taken from here: the walk reads it itself
// when it comes, after whatever it wrote there under the other name.
//
// Threads: made and asked on the interface thread; the folders are opened and listed on
// the worker's pool.
class FoldersAhead {
public:
    // What was read of one subfolder.
    struct Fetched {
        std::shared_ptr<os::Folder> folder;
        std::error_code openError;
        std::unique_ptr<ListedFolder> listing;  // none when it could not be read
    };

    FoldersAhead(Worker& worker, std::shared_ptr<os::Folder> parent, std::vector<std::string> names, std::size_t ahead);
    FoldersAhead(const FoldersAhead&) = delete;
    FoldersAhead& operator=(const FoldersAhead&) = delete;

    // The subfolder `name` as read ahead, once read (a short wait unless the disk holds it
    // up); nothing when it was not read ahead, and the walk reads it itself.
    std::optional<Fetched> take(const std::string& name);

private:
    struct Fetch {
        Fetched result;  // the task's until it has ended
        std::shared_ptr<Worker::Task> task;
    };
    void startMore();

    Worker& worker_;
    std::shared_ptr<os::Folder> parent_;
    std::size_t ahead_;
    std::deque<std::string> waiting_;
    std::deque<std::pair<std::string, std::shared_ptr<Fetch>>> started_;
    std::unordered_set<std::string> foldedTaken_;
};

}  // namespace nimbra
