#pragma once

#include "core/common/StagedFile.h"

#include <cstdint>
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

// The record of a destination folder is kept under the folder with its trailing separator,
// however the job was given it.
std::string destinationRecordKey(const std::string& folder, char separator);

// The disk a destination was on when a job last completed there, as the system names it
// ("uuid:…" and "ext4").
struct RememberedDisk {
    std::string id;
    std::string type;

    // As the messages name it: "uuid:… (ext4)".
    std::string text() const { return type.empty() ? id : id + " (" + type + ")"; }
};

// The fields of a record that name its disk, and the disk they name: none without an id.
std::vector<DestinationRecord::Field> diskFields(const RememberedDisk& disk);
std::optional<RememberedDisk> diskOf(const DestinationRecord& record);

// The last job that completed into a destination, and how it went. A job completes when it
// ran to its end: one that was stopped, refused, cancelled or ended by an error does not,
// and a dry run completes nothing.
struct Completion {
    std::int64_t utcSeconds = 0;  // when it ended
    std::uint64_t copied = 0;
    std::uint64_t failed = 0;  // files that could not be copied
    std::uint64_t versionsKept = 0;
    std::uint64_t upToDate = 0;
    // Something failed on the way: a file, a folder that could not be read, a name the
    // destination cannot hold, a walk that ended on a failure, the last flush. The rest of
    // the job was done all the same.
    bool withFailures = false;
};

// The fields of a record that hold a completion, and the completion they hold: none
// without a readable time. A count a record lacks (or cannot give) is 0.
std::vector<DestinationRecord::Field> completionFields(const Completion& completion);
std::optional<Completion> completionOf(const DestinationRecord& record);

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
    using Completion = nimbra::Completion;

    // With an empty path (no state folder could be had) nothing is kept or found.
    DestinationRecords(os::FileSystem& fs, std::string path);

    const std::string& path() const { return path_; }

    std::optional<DestinationRecord> find(const std::string& destination) const;
    // One record a destination (its last line, as find gives it), in the order of the file.
    std::vector<DestinationRecord> all() const;
    // The same, or nullopt with the reason when the file is there but cannot be read.
    std::optional<std::vector<DestinationRecord>> read(std::error_code& error) const;
    // The last job that completed into this folder, written with or without its trailing
    // separator; nothing when none did, or the file cannot be read.
    std::optional<Completion> lastCompletion(const std::string& destinationFolder) const;

    // Sets these fields of the destination's record (making the record when there is none)
    // and keeps the rest of the file; the file is replaced whole, never left half written.
    // False with the reason in `error` when it could not be written; a file that is there
    // but cannot be read is never written over.
    bool update(const std::string& destination, const std::vector<DestinationRecord::Field>& fields,
                std::error_code& error);

private:
    // The file's lines, empty for a missing file; nullopt when it cannot be read.
    std::optional<std::vector<std::string>> readLines(std::error_code& error) const;
    static std::string withRecord(const std::vector<std::string>& lines, const std::string& destination,
                                  const std::vector<DestinationRecord::Field>& fields);

    os::FileSystem& fs_;
    std::string path_;
    TemporaryNames temporaryNames_;
};

// Where the records live for the current user: <state folder>/Nimbra/destinations.txt;
// empty when the system gives no state folder.
std::string currentDestinationRecordsPath(char separator);

}  // namespace nimbra
