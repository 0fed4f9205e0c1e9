#include "core/settings/DestinationRecords.h"

#include "core/common/Folders.h"
#include "core/common/Text.h"
#include "core/common/WholeFile.h"
#include "os/Errors.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <algorithm>
#include <cstdio>

namespace nimbra {
namespace {

constexpr std::string_view kHeader =
    "# Nimbra: the disk of each destination folder where a job completed. One line each: the\n"
    "# folder, then name=value fields, separated by tabs; \\\\, \\t, \\n, \\r and \\xHH stand for\n"
    "# their bytes.\n";

std::string escaped(std::string_view text, bool escapeLeadingHash)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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

bool validFieldName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.';
    });
}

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

std::string destinationLine(const DestinationRecord& record)
{
    std::string line = escaped(record.destination, true);
    for (const auto& [name, value] : record.fields)
        line.append("\t").append(name).append("=").append(escaped(value, false));
    return line;
}

DestinationRecords::DestinationRecords(os::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

std::optional<std::vector<std::string>> DestinationRecords::readLines(std::error_code& error)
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
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        lines.emplace_back(rest.substr(0, lf));
        if (lf == std::string_view::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<DestinationRecord> DestinationRecords::find(const std::string& destination)
{
    if (path_.empty())
        return std::nullopt;
    std::error_code ignored;  // what cannot be read holds no record
    const auto lines = readLines(ignored);
    if (!lines)
        return std::nullopt;
    std::optional<DestinationRecord> found;
    for (const std::string& line : *lines)
        if (auto record = parseDestinationLine(line); record && record->destination == destination)
            found = std::move(record);
    return found;
}

bool DestinationRecords::update(const std::string& destination, const std::vector<DestinationRecord::Field>& fields,
                                std::error_code& error)
{
    if (path_.empty()) {
        error.clear();
        return true;
    }
    auto lines = readLines(error);
    if (!lines)
        return false;
    // The last line of the destination is the one that counts; earlier ones go, and its
    // fields stay with it.
    DestinationRecord record{destination, {}};
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (auto found = parseDestinationLine((*lines)[i]); found && found->destination == destination) {
            record = std::move(*found);
            place = i;
        }
    }
    for (const auto& [name, value] : fields)
        record.setField(name, value);

    std::string content = lines->empty() ? std::string(kHeader) : std::string();
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i == place)
            content.append(destinationLine(record)).append("\n");
        else if (auto other = parseDestinationLine((*lines)[i]); !other || other->destination != destination)
            content.append((*lines)[i]).append("\n");
    }
    if (!place)
        content.append(destinationLine(record)).append("\n");

    if (ensureFolder(fs_, folderPart(path_, fs_.separator())) == EnsureFolderResult::CouldNotCreate) {
        error = os::platformError(os::Failure::PathNotFound);
        return false;
    }
    return replaceWholeFile(fs_, path_, content, temporaryNames_, error);
}

std::string currentDestinationRecordsPath(char separator)
{
    const std::string state = os::userStateFolder();
    if (state.empty())
        return {};
    return withTrailing(state, separator) + "Nimbra" + separator + "destinations.txt";
}

}  // namespace nimbra
