#pragma once

#include "os/FileSystem.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nimbra {

class Worker;

// Folders at a destination's root in which the files moved ahead of the walk are written
// before they are renamed into their own folders. A network file system holds a folder's
// lock for the whole trip of a create or a rename over the wire, so temporary files
// created in the folder the walk names files in would hold each name up; each thread
// writing is given a folder of its own (one per slot, by turns), made when first needed.
//
// A slot's folder holds an empty temporary file, open for as long as the folder is used,
// so that another run's removal of leftovers (removeStaleStaging) leaves the folder alone:
// the same lock that keeps a file being written from being taken for a leftover.
//
// Threads: made and ended on the interface thread; folderFor runs on the worker's pool,
// each slot under its own lock.
class StagingFolders {
public:
    StagingFolders(std::shared_ptr<os::Folder> root, std::size_t slots);
    // Removes nothing: the last file to let go of it may do so on the worker. Folders not
    // removed by removeAll stay for the next run to remove.
    ~StagingFolders() = default;
    StagingFolders(const StagingFolders&) = delete;
    StagingFolders& operator=(const StagingFolders&) = delete;

    // The slot of the next file, by turns.
    std::size_t nextSlot();
    // The slot's folder, made at the first call; nullptr where it cannot be made (the
    // file is then written in its own folder).
    std::shared_ptr<os::Folder> folderFor(std::size_t slot);
    // Removes the folders made, once every file written in them is named or removed; one
    // that is not empty then stays for the next run to remove.
    void removeAll();

private:
    struct Slot {
        std::mutex mutex;
        bool tried = false;
        std::string name;
        std::shared_ptr<os::Folder> folder;
        std::unique_ptr<os::Writer> holder;
        std::string holderName;
    };
    void make(Slot& slot);

    std::shared_ptr<os::Folder> root_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t next_ = 0;
};

// Temporary names that stayed as second names of the files named from them (where the file
// system refuses a rename that keeps a taken name, and names a new file only by a second
// name), removed at the end of the job rather than on the path that names files: a round
// trip less per file on the wire. Made and used on the interface thread.
class NamesLeftBehind {
public:
    void add(std::shared_ptr<os::Folder> folder, std::string name);
    // Removes them, the folders side by side on the worker's pool and each folder's names by
    // one thread: removals in one folder wait for each other on its lock, which a network
    // file system holds for a whole trip. A name that stays is removed by the next run.
    void removeAll(Worker& worker);

private:
    struct FolderNames {
        std::shared_ptr<os::Folder> folder;
        std::vector<std::string> names;
    };
    std::vector<FolderNames> folders_;
    std::unordered_map<const os::Folder*, std::size_t> indexOf_;
};

// Removes what a killed run left in its staging folder `name` of `parent`: its temporary
// files that no running program holds, then the folder where that emptied it.
void removeStaleStaging(os::Folder& parent, const std::string& name);

}  // namespace nimbra
