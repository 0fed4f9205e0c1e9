/*
 * Works out where the job now set up would write, and whether a given volume is the disk
 * remembered for one of those places. jobDestinations turns the settings or the script into full
 * folder paths, which isTiedDisk then looks up in the destination records. Nothing is copied or
 * recorded here.
 */
#include "core/media/TiedDisk.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/script/Script.h"
#include "core/settings/DestinationRecords.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <algorithm>

namespace nimbra {
namespace {

// The script's run tells what is wrong with a script that cannot be read.
std::vector<std::string> scriptFileDestinations(const std::string& path, os::FileSystem& fs, os::Clock& clock)
{
    try {
        return scriptDestinations(ScriptReader::open(fs, path), clock);
    } catch (const PlatformError&) {
        // An error part way through also gives an empty list, never a partial one.
        return {};
    }
}

}  // namespace

std::vector<std::string> jobDestinations(const CopySettings& settings, os::FileSystem& fs, os::Clock& clock)
{
    std::vector<std::string> typed = settings.on(Switch::ScriptFileLoad)
        ? scriptFileDestinations(settings.text(TextField::ScriptFileName), fs, clock)
        : std::vector<std::string>{settings.text(TextField::DestFolder)};
    std::vector<std::string> destinations;
    // Empty entries are dropped before typedFolder sees them. Repeated folders are kept.
    for (const std::string& folder : typed)
        if (!folder.empty())
            destinations.push_back(typedFolder(folder, fs.separator(), os::homeFolder()));
    return destinations;
}

bool isTiedDisk(DestinationRecords& records, const std::vector<std::string>& destinations, const std::string& volumeId,
                char separator)
{
    if (volumeId.empty())
        return false;
    return std::any_of(destinations.begin(), destinations.end(), [&](const std::string& destination) {
        // The key must be built as it is when a completed job is recorded, or the record is not
        // found.
        const auto record = records.find(destinationRecordKey(destination, separator));
        const auto disk = record ? diskOf(*record) : std::nullopt;
        return disk && disk->id == volumeId;
    });
}

}  // namespace nimbra
