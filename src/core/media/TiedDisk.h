#pragma once

#include <string>
#include <vector>

namespace nimbra {

class CopySettings;
class DestinationRecords;

namespace os {
class Clock;
class FileSystem;
}  // namespace os

// The destination folders of the job that "コピー開始" would run, as the run reads them
// ("~" and "/" made the paths they stand for): the folder pair's, or in script mode those
// of the script's job lines (scriptDestinations). A script file that cannot be read has
// none; an empty folder box names none.
std::vector<std::string> jobDestinations(const CopySettings& settings, os::FileSystem& fs, os::Clock& clock);

// Whether the file system known as `volumeId` (an os::Volume::id) is the disk one of these
// destination folders lay on when a job last completed there. A destination without a
// remembered disk is tied to none, and an empty identity names no disk.
bool isTiedDisk(DestinationRecords& records, const std::vector<std::string>& destinations, const std::string& volumeId,
                char separator);

}  // namespace nimbra
