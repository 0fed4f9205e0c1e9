#pragma once

#include "core/common/StagedFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace nimbra {

namespace os {
class FileSystem;
}

// What is known of one destination folder from the jobs that completed there.
struct DestinationRecord {
    using Field = std::pair<std::string, std::string>;

    // As the job used it, with its trailing separator.
    std::string destination;
    // In the order of the file. Fields of a later version of the program are kept as they
    // were, so that going back to this one loses nothing.
    std::vector<Field> fields;

    const std::string* field(std::string_view name) const;
    void setField(const std::string& name, std::string value);
};

// The fields of a destination's record that name the disk it lay on when a job last
// completed there: the file system's os::Volume::id and os::Volume::type.
inline constexpr const char* kVolumeField = "volume";
inline constexpr const char* kVolumeTypeField = "type";

// The record of a destination folder is kept under the folder with its trailing separator,
// however the job was given it.
std::string destinationRecordKey(const std::string& folder, char separator);

// One line of the records file: the destination, then "name=value" fields, separated by
// tabs. Backslash escapes ("\\", "\t", "\n", "\r", "\xHH") keep every byte of a path or a
// value on its line and out of the separators. A line that is not of this form is none
// (nullopt), and so are a comment ("#" first) and a destination without any field.
std::optional<DestinationRecord> parseDestinationLine(std::string_view line);
std::string destinationLine(const DestinationRecord& record);

// The records of the destination folders, in one small file that the window and the
// command line share ($XDG_STATE_HOME/Nimbra/destinations.txt). The file is read on each
// look-up, never kept: another program may have completed a job since. Lines this program
// cannot read are passed over when reading and kept when writing.
class DestinationRecords {
public:
    // With an empty path (no state folder could be had) nothing is kept or found.
    DestinationRecords(os::FileSystem& fs, std::string path);

    const std::string& path() const { return path_; }

    std::optional<DestinationRecord> find(const std::string& destination);

    // Sets these fields of the destination's record (making the record when there is none)
    // and keeps the rest of the file; the file is replaced whole, never left half written.
    // False with the reason in `error` when it could not be written; a file that is there
    // but cannot be read is never written over.
    bool update(const std::string& destination, const std::vector<DestinationRecord::Field>& fields,
                std::error_code& error);

private:
    // The file's lines, empty for a missing file; nullopt when it cannot be read.
    std::optional<std::vector<std::string>> readLines(std::error_code& error);

    os::FileSystem& fs_;
    std::string path_;
    TemporaryNames temporaryNames_;
};

// Where the records live for the current user: <state folder>/Nimbra/destinations.txt;
// empty when the system gives no state folder.
std::string currentDestinationRecordsPath(char separator);

}  // namespace nimbra
