/*
 * Reads a destination level's subfolders on the worker's pool before the walk asks for them. Names
 * move from waiting_ to started_, which holds at most ahead_ of them, and take() removes one,
 * drops those before it and refills the window. Both queues keep the order given, so a name asked
 * for after a later one is no longer found and yields nothing.
 */
#include "core/engine/FoldersAhead.h"

#include "core/common/Text.h"

#include <algorithm>
#include <utility>

namespace nimbra {

std::unique_ptr<ListedFolder> readListedFolder(os::Folder& folder, std::error_code& error)
{
    auto listing = folder.list(error);
    if (!listing)
        return nullptr;
    auto listed = std::make_unique<ListedFolder>();
    os::ListedEntry item;
    while (listing->next(item)) {
        if (item.name == "." || item.name == "..")
            continue;
        listed->foldedNames.insert(lowerCase(item.name));
        if (item.status.kind == os::EntryKind::Folder && !item.link)
            listed->folders.push_back(item.name);
        // The key is a copy, so the entry moved in beside it keeps its own name.
        std::string name = item.name;
        listed->entries.emplace(std::move(name), std::move(item));
    }
    return listed;
}

FoldersAhead::FoldersAhead(Worker& worker, std::shared_ptr<os::Folder> parent, std::vector<std::string> names,
                           std::size_t ahead)
    : worker_(worker), parent_(std::move(parent)), ahead_(ahead), waiting_(names.begin(), names.end())
{
    startMore();
}

void FoldersAhead::startMore()
{
    while (started_.size() < ahead_ && !waiting_.empty()) {
        auto fetch = std::make_shared<Fetch>();
        // The task holds what it reads and the folder it reads from, so it may end after the walk left.
        fetch->task = worker_.postAhead([fetch, parent = parent_, name = waiting_.front()](std::stop_token) {
            Fetched& result = fetch->result;
            result.folder = parent->openFolder(name, os::Links::DoNotFollow, result.openError);
            std::error_code unread;  // then each name is looked up by itself, and meets the reason
            if (result.folder)
                result.listing = readListedFolder(*result.folder, unread);
        });
        // The name may be moved out only now, since the task's capture above copied it.
        started_.emplace_back(std::move(waiting_.front()), std::move(fetch));
        waiting_.pop_front();
    }
}

std::optional<FoldersAhead::Fetched> FoldersAhead::take(const std::string& name)
{
    // The name is recorded even if nothing is returned for it: after "Docs", "docs" is a twin.
    const bool twin = !foldedTaken_.insert(lowerCase(name)).second;
    const auto isName = [&](const auto& entry) { return entry.first == name; };
    std::optional<Fetched> taken;
    if (std::find_if(started_.begin(), started_.end(), isName) != started_.end()) {
        // Folders before it were passed over by the walk.
        while (started_.front().first != name)
            started_.pop_front();
        const std::shared_ptr<Fetch> fetch = std::move(started_.front().second);
        started_.pop_front();
        // The result belongs to the task until it ends, so even one that will be discarded is
        // waited for.
        worker_.block([&fetch] { return fetch->task->ended(); });
        if (!twin && isAscii(name))
            taken = std::move(fetch->result);
    } else if (std::find(waiting_.begin(), waiting_.end(), name) != waiting_.end()) {
        // Everything started precedes a waiting name. With a and b started and c, d, e waiting,
        // taking d drops a, b and c, returns nothing and starts e.
        started_.clear();
        while (waiting_.front() != name)
            waiting_.pop_front();
        waiting_.pop_front();
    }
    startMore();
    return taken;
}

}  // namespace nimbra
