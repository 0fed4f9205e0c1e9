/*
 * Keeps a text file with one line per destination folder and turns each line into a record of
 * named fields. Reading goes from readLines through parseDestinationLine to DestinationRecord,
 * which diskOf and completionOf then view as typed values. A change goes through update: it takes
 * a lock, reads the lines, merges the new fields in withRecord and replaces the whole file. Lines
 * that do not parse are skipped by readers but carried over by writers, so comments and other text
 * survive. Destinations are compared byte for byte, so find and update need the form
 * destinationRecordKey gives.
 */
#include "core/settings/DestinationRecords.h"

#include "core/common/Folders.h"
#include "core/common/Text.h"
#include "core/common/WholeFile.h"
#include "os/Errors.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <cstdio>

namespace nimbra {
namespace {

constexpr std::string_view kHeader =
    "# Nimbra: each destination folder where a job completed, its disk, and when and how the\n"
    "# last job there ended. One line each: the folder, then name=value fields, separated by\n"
    "# tabs; \\\\, \\t, \\n, \\r and \\xHH stand for their bytes.\n";

// Keeps tabs and line ends out of the text, as they separate fields and records. Bytes from 0x80
// up pass through, so UTF-8 stays readable. With escapeLeadingHash, "#a" becomes "\x23a"; a "#"
// further on stays.
std::string escaped(std::string_view text, bool escapeLeadingHash)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because with a signed char a byte such as 0xC3 would be negative and fall
        // under the 0x20 test below.
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '\\': result += "\\\\"; continue;
        case '\t': result += "\\t"; continue;
        case '\n': result += "\\n"; continue;
        case '\r': result += "\\r"; continue;
        default: break;
        }
        // A leading "#" would read as a comment.
        if (byte < 0x20 || byte == 0x7f || (byte == '#' && i == 0 && escapeLeadingHash)) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            result += code;
        } else {
            result += text[i];
        }
    }
    return result;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes escaped() and also accepts capital hex digits. A backslash at the end, an unknown letter
// after one or an incomplete \xHH gives nullopt, which makes parseDestinationLine refuse the whole
// line.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': result += '\\'; break;
        case 't': result += '\t'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 'x': {
            // i stands on the x, so both digits exist only when i + 2 is inside the text. For
            // \x41, i is 1 and the size 4: high is 4, low is 1, the byte is 65. A bad first digit
            // makes low -1 too, so one test covers both.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            result += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return result;
}

// Leaves out tab, "=" and backslash, which lets destinationLine write names unescaped. A name
// given to update has to fit as well, or the line it ends up on is refused when read back.
bool validFieldName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.';
    });
}

constexpr const char* kVolumeField = "volume";
constexpr const char* kVolumeTypeField = "type";

// The fields of a completion. "how" is "done", or "failures" when something failed on the way.
constexpr const char* kCompletedField = "completed";
constexpr const char* kHowField = "how";
constexpr const char* kCopiedField = "copied";
constexpr const char* kFailedField = "failed";
constexpr const char* kKeptField = "kept";
constexpr const char* kUpToDateField = "up-to-date";
constexpr std::string_view kDone = "done";
constexpr std::string_view kWithFailures = "failures";

template <typename Number>
std::optional<Number> numberField(const DestinationRecord& record, std::string_view name)
{
    const std::string* text = record.field(name);
    return text != nullptr ? parseDecimal<Number>(*text) : std::nullopt;
}

// The pieces point into the text of line, which has to outlive them. A line without tabs gives one
// piece.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto tab = line.find('\t');
        pieces.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return pieces;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

std::string destinationRecordKey(const std::string& folder, char separator) { return withTrailing(folder, separator); }

const std::string* DestinationRecord::field(std::string_view name) const
{
    for (const Field& f : fields)
        if (f.first == name)
            return &f.second;
    return nullptr;
}

// Replaces in place and appends what is new, so fields this code does not know keep their value
// and order when a line is rewritten.
void DestinationRecord::setField(const std::string& name, std::string value)
{
    for (Field& f : fields) {
        if (f.first == name) {
            f.second = std::move(value);
            return;
        }
    }
    fields.emplace_back(name, std::move(value));
}

std::vector<DestinationRecord::Field> diskFields(const RememberedDisk& disk)
{
    return {{kVolumeField, disk.id}, {kVolumeTypeField, disk.type}};
}

std::optional<RememberedDisk> diskOf(const DestinationRecord& record)
{
    const std::string* id = record.field(kVolumeField);
    if (id == nullptr || id->empty())
        return std::nullopt;
    const std::string* type = record.field(kVolumeTypeField);
    return RememberedDisk{*id, type != nullptr ? *type : std::string()};
}

std::vector<DestinationRecord::Field> completionFields(const Completion& completion)
{
    return {
        {kCompletedField, std::to_string(completion.utcSeconds)},
        {kHowField, std::string(completion.withFailures ? kWithFailures : kDone)},
        {kCopiedField, std::to_string(completion.copied)},
        {kUpToDateField, std::to_string(completion.upToDate)},
        {kFailedField, std::to_string(completion.failed)},
        {kKeptField, std::to_string(completion.versionsKept)},
    };
}

// Needs a readable time; counts that are missing or unreadable become 0. A line with how=done and
// failed=2 still comes out as withFailures, and one without "how" does so only if its failed count
// is above 0.
std::optional<Completion> completionOf(const DestinationRecord& record)
{
    const std::optional<std::int64_t> when = numberField<std::int64_t>(record, kCompletedField);
    if (!when)
        return std::nullopt;
    auto count = [&](std::string_view name) { return numberField<std::uint64_t>(record, name).value_or(0); };
    // The counts go in by position, in an order other than the one completionFields writes, so a
    // change to the order of Completion's members must be followed here.
    Completion completion{*when, count(kCopiedField), count(kFailedField), count(kKeptField), count(kUpToDateField)};
    // A later version's word for another way of ending is no clean end.
    const std::string* how = record.field(kHowField);
    completion.withFailures = completion.failed > 0 || (how != nullptr && *how != kDone);
    return completion;
}

// All or nothing: one bad field refuses the whole line, and withRecord then copies it as other
// text instead of losing part of it.
std::optional<DestinationRecord> parseDestinationLine(std::string_view line)
{
    // A line written on Windows keeps its carriage return; the records escape their own.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    // A line of some other text has no fields; every record names at least one.
    const std::vector<std::string_view> pieces = splitTabs(line);
    if (pieces.size() < 2)
        return std::nullopt;
    DestinationRecord record;
    auto destination = unescaped(pieces.front());
    if (!destination || destination->empty())
        return std::nullopt;
    record.destination = std::move(*destination);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // Only the first "=" splits, so a=b=c is field a with value b=c, and type= is an empty
        // value, not an error.
        const auto equals = pieces[i].find('=');
        if (equals == std::string_view::npos || !validFieldName(pieces[i].substr(0, equals)))
            return std::nullopt;
        auto value = unescaped(pieces[i].substr(equals + 1));
        if (!value)
            return std::nullopt;
        // The first of two fields of one name counts, as field() finds it.
        if (!record.field(pieces[i].substr(0, equals)))
            record.fields.emplace_back(std::string(pieces[i].substr(0, equals)), std::move(*value));
    }
    return record;
}

// Inverse of parseDestinationLine. A record without fields gives a line which that function
// refuses, so a new destination needs at least one field.
std::string destinationLine(const DestinationRecord& record)
{
    std::string line = escaped(record.destination, true);
    for (const auto& [name, value] : record.fields)
        line.append("\t").append(name).append("=").append(escaped(value, false));
    return line;
}

DestinationRecords::DestinationRecords(os::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

// A file that does not exist is an empty list with no error; other failures give nullopt. update
// depends on the difference, as taking an unreadable file for an empty one would replace it with a
// single record.
std::optional<std::vector<std::string>> DestinationRecords::readLines(std::error_code& error) const
{
    std::vector<std::string> lines;
    auto reader = fs_.openRead(path_, error);
    if (!reader) {
        if (error == os::Failure::FileNotFound || error == os::Failure::PathNotFound) {
            error.clear();
            return lines;
        }
        return std::nullopt;
    }
    const std::optional<std::string> content = readWholeFile(*reader, error);
    if (!content)
        return std::nullopt;
    std::string_view rest = *content;
    // A line feed at the very end adds no line, and blank lines inside are kept: "a\n\nb\n" gives
    // a, an empty line and b.
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        lines.emplace_back(rest.substr(0, lf));
        if (lf == std::string_view::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<DestinationRecord> DestinationRecords::find(const std::string& destination) const
{
    std::vector<DestinationRecord> records = all();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const DestinationRecord& record) { return record.destination == destination; });
    if (found == records.end())
        return std::nullopt;
    return std::move(*found);
}

std::vector<DestinationRecord> DestinationRecords::all() const
{
    std::error_code ignored;  // what cannot be read holds no record
    return read(ignored).value_or(std::vector<DestinationRecord>());
}

std::optional<std::vector<DestinationRecord>> DestinationRecords::read(std::error_code& error) const
{
    std::vector<DestinationRecord> records;
    error.clear();
    if (path_.empty())
        return records;
    const auto lines = readLines(error);
    if (!lines)
        return std::nullopt;
    for (const std::string& line : *lines) {
        std::optional<DestinationRecord> record = parseDestinationLine(line);
        if (!record)
            continue;
        // A later line of the same destination takes over the slot of the earlier one: A1, B, A2
        // read as A2, B. withRecord instead keeps the later line's place.
        const auto earlier = std::find_if(records.begin(), records.end(), [&](const DestinationRecord& other) {
            return other.destination == record->destination;
        });
        if (earlier != records.end())
            *earlier = std::move(*record);
        else
            records.push_back(std::move(*record));
    }
    return records;
}

// nullopt stands for an empty folder, a folder with no record, and a record without a readable
// completion time.
std::optional<Completion> DestinationRecords::lastCompletion(const std::string& destinationFolder) const
{
    if (destinationFolder.empty())
        return std::nullopt;
    const std::optional<DestinationRecord> record = find(withTrailing(destinationFolder, fs_.separator()));
    return record ? completionOf(*record) : std::nullopt;
}

bool DestinationRecords::update(const std::string& destination, const std::vector<DestinationRecord::Field>& fields,
                                std::error_code& error)
{
    if (path_.empty()) {
        error.clear();
        return true;
    }
    if (ensureFolder(fs_, folderPart(path_, fs_.separator())) == EnsureFolderResult::CouldNotCreate) {
        error = os::platformError(os::Failure::PathNotFound);
        return false;
    }
    // The window, the companion and nimbra-cli may end jobs at the same moment: each one's
    // record goes into the file as the one before left it.
    const auto lock = lockForChanging(fs_, path_);
    auto lines = readLines(error);
    if (!lines)
        return false;
    // Locals are destroyed after the result is worked out, so the lock object lives until the file
    // has been replaced.
    return replaceWholeFile(fs_, path_, withRecord(*lines, destination, fields), temporaryNames_, error);
}

// The last line of the destination is the one that counts; earlier ones go, and its
// fields stay with it.
std::string DestinationRecords::withRecord(const std::vector<std::string>& lines, const std::string& destination,
                                           const std::vector<DestinationRecord::Field>& fields)
{
    DestinationRecord record{destination, {}};
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto found = parseDestinationLine(lines[i]); found && found->destination == destination) {
            record = std::move(*found);
            place = i;
        }
    }
    for (const auto& [name, value] : fields)
        record.setField(name, value);

    std::string content = lines.empty() ? std::string(kHeader) : std::string();
    // Lines of other destinations and lines that do not parse go out as they came, each with a
    // line feed, even a last one that had none. An empty place equals no index, so a new
    // destination is left for the append below.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == place)
            content.append(destinationLine(record)).append("\n");
        else if (auto other = parseDestinationLine(lines[i]); !other || other->destination != destination)
            content.append(lines[i]).append("\n");
    }
    if (!place)
        content.append(destinationLine(record)).append("\n");
    return content;
}

std::string currentDestinationRecordsPath(char separator) { return stateFilePath("destinations.txt", separator); }

}  // namespace nimbra
