#include "core/media/TiedDisk.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/script/Script.h"
#include "core/settings/DestinationRecords.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <algorithm>

namespace nimbra {
namespace {

// Each job line is read into settings of its own, so that the person's stay as they are.
std::vector<std::string> scriptDestinations(const std::string& path, os::FileSystem& fs, os::Clock& clock)
{
    std::vector<std::string> destinations;
    try {
        ScriptReader reader = ScriptReader::open(fs, path);
        while (!reader.atEnd()) {
            const std::string line = reader.readLine();
            if (scriptLineKind(line) != ScriptLine::Job)
                continue;
            CopySettings lineSettings;
            RunState lineState;
            parseScriptLine(line, lineSettings, lineState, clock);
            destinations.push_back(lineSettings.text(TextField::DestFolder));
        }
    } catch (const PlatformError&) {
        // The run ends at a line it cannot read, before that line's job.
    }
    return destinations;
}

}  // namespace

std::vector<std::string> jobDestinations(const CopySettings& settings, os::FileSystem& fs, os::Clock& clock)
{
    std::vector<std::string> typed = settings.on(Switch::ScriptFileLoad)
        ? scriptDestinations(settings.text(TextField::ScriptFileName), fs, clock)
        : std::vector<std::string>{settings.text(TextField::DestFolder)};
    std::vector<std::string> destinations;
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
        const auto record = records.find(destinationRecordKey(destination, separator));
        const auto disk = record ? diskOf(*record) : std::nullopt;
        return disk && disk->id == volumeId;
    });
}

}  // namespace nimbra
