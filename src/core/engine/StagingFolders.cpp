/*
 * Creates and clears away the short-lived files and folders a copy job leaves at its destination.
 * Staging folders are made lazily, one per slot under that slot's lock, and torn down together by
 * removeAll once the files in them are dealt with. Second names are collected per folder and
 * removed in one pass, and removeStaleStaging clears a staging folder that an earlier run left.
 * Removal errors are dropped throughout.
 */
#include "core/engine/StagingFolders.h"

#include "core/common/StagedFile.h"
#include "core/common/Worker.h"

#include <utility>

namespace nimbra {

StagingFolders::StagingFolders(std::shared_ptr<os::Folder> root, std::size_t slots) : root_(std::move(root))
{
    for (std::size_t i = 0; i < slots; ++i)
        slots_.push_back(std::make_unique<Slot>());
}

// With 3 slots the results run 0, 1, 2, 0. The count must be at least one, as it is the divisor.
std::size_t StagingFolders::nextSlot() { return next_++ % slots_.size(); }

std::shared_ptr<os::Folder> StagingFolders::folderFor(std::size_t slot)
{
    Slot& held = *slots_[slot];
    const std::lock_guard lock(held.mutex);
    if (!held.tried) {
        // Set before the attempt, so a failure is not retried: later calls for this slot get
        // nullptr at once.
        held.tried = true;
        make(held);
    }
    return held.folder;
}

// Only its owner may enter it: nobody else has anything to read there.
void StagingFolders::make(Slot& slot)
{
    TemporaryNames names;
    std::error_code error;  // without a folder the file is written in its own folder, as ever
    slot.name = names.nextStagingFolderName();
    if (!root_->makeFolder(slot.name, 0700, error))
        return;
    auto folder = root_->openFolder(slot.name, os::Links::DoNotFollow, error);
    if (folder)
        slot.holder = names.create(*folder, 0600, slot.holderName, error);
    if (!slot.holder) {
        root_->removeFolder(slot.name, error);
        return;
    }
    // Set only once the holder exists, so removeAll may use the holder wherever it finds a folder.
    slot.folder = std::move(folder);
}

void StagingFolders::removeAll()
{
    for (const std::unique_ptr<Slot>& slot : slots_) {
        const std::lock_guard lock(slot->mutex);
        if (!slot->folder)
            continue;
        std::error_code ignored;  // what stays is removed by the next run
        // The holder goes first, since a folder can be removed only when empty.
        slot->holder->close(ignored);
        slot->holder.reset();
        slot->folder->remove(slot->holderName, ignored);
        slot->folder.reset();
        root_->removeFolder(slot->name, ignored);
    }
}

void NamesLeftBehind::add(std::shared_ptr<os::Folder> folder, std::string name)
{
    // The raw pointer stays a valid key because folders_ keeps the folder alive. The size passed
    // is the index a new entry will take.
    const auto [found, added] = indexOf_.try_emplace(folder.get(), folders_.size());
    if (added)
        folders_.push_back({std::move(folder), {}});
    folders_[found->second].names.push_back(std::move(name));
}

void NamesLeftBehind::removeAll(Worker& worker)
{
    worker.spread(folders_.size(), [this](std::size_t i) {
        FolderNames& held = folders_[i];
        for (const std::string& name : held.names) {
            std::error_code ignored;
            held.folder->remove(name, ignored);
        }
    });
    folders_.clear();
    indexOf_.clear();
}

void removeStaleStaging(os::Folder& parent, const std::string& name)
{
    std::error_code ignored;  // a leftover that cannot be removed stays, and is never copied on
    auto folder = parent.openFolder(name, os::Links::DoNotFollow, ignored);
    if (!folder)
        return;
    auto listing = folder->list(ignored);
    os::ListedEntry item;
    while (listing && listing->next(item)) {
        // Files with other names are left alone, and the folder then stays with them.
        if (isTemporaryName(item.name))
            folder->removeStaleFile(item.name, ignored);
    }
    listing.reset();
    folder.reset();
    parent.removeFolder(name, ignored);
}

}  // namespace nimbra
