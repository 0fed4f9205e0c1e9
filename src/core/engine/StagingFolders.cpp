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

std::size_t StagingFolders::nextSlot() { return next_++ % slots_.size(); }

std::shared_ptr<os::Folder> StagingFolders::folderFor(std::size_t slot)
{
    Slot& held = *slots_[slot];
    const std::lock_guard lock(held.mutex);
    if (!held.tried) {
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
    slot.folder = std::move(folder);
}

void StagingFolders::leftBehind(std::size_t slot, std::string name)
{
    Slot& held = *slots_[slot];
    const std::lock_guard lock(held.mutex);
    held.leftBehind.push_back(std::move(name));
}

// A slot's names by one thread, the slots side by side: removals in one folder wait for
// each other on its lock, which a network file system holds for a whole trip.
void StagingFolders::removeLeftBehind(Worker& worker)
{
    worker.spread(slots_.size(), [this](std::size_t i) {
        Slot& slot = *slots_[i];
        const std::lock_guard lock(slot.mutex);
        for (const std::string& name : slot.leftBehind) {
            std::error_code ignored;  // a second name that stays is removed by the next run
            slot.folder->remove(name, ignored);
        }
        slot.leftBehind.clear();
    });
}

void StagingFolders::removeAll(Worker& worker)
{
    removeLeftBehind(worker);
    for (const std::unique_ptr<Slot>& slot : slots_) {
        const std::lock_guard lock(slot->mutex);
        if (!slot->folder)
            continue;
        std::error_code ignored;  // what stays is removed by the next run
        slot->holder->close(ignored);
        slot->holder.reset();
        slot->folder->remove(slot->holderName, ignored);
        slot->folder.reset();
        root_->removeFolder(slot->name, ignored);
    }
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
        if (isTemporaryName(item.name))
            folder->removeStaleFile(item.name, ignored);
    }
    listing.reset();
    folder.reset();
    parent.removeFolder(name, ignored);
}

}  // namespace nimbra
