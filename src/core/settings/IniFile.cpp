#include "core/settings/IniFile.h"

#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/common/WholeFile.h"
#include "core/texts/Texts.h"
#include "os/Errors.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <cstdio>

namespace nimbra {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// load() takes off the carriage return of a CRLF; this one covers the rest, such as one at the end
// of a last line without LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool enclosedInQuotes(std::string_view text)
{
    // The size test keeps a single quote character from counting as both its opening and its
    // closing quote.
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    // Both views point into the text given to parseLine and must not outlive it.
    std::string_view name;
    std::string_view value;  // as it stands after the "=", for key lines
};

// Only ";" as the first non-blank makes a comment; after a value it belongs to the value. The line
// " Pos = 3 " gives the name "Pos" and the value " 3", which valueAsRead trims later.
ParsedLine parseLine(std::string_view text)
{
    std::string_view t = trimmed(text);
    if (t.empty() || t.front() == ';')
        return {};
    if (t.front() == '[') {
        // The first "]" closes the name and whatever follows it is ignored.
        auto close = t.find(']');
        if (close == std::string_view::npos)
            return {};
        return {ParsedLine::Kind::Section, trimmed(t.substr(1, close - 1)), {}};
    }
    auto equals = t.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string_view key = trimmed(t.substr(0, equals));
    if (key.empty())
        return {};
    return {ParsedLine::Kind::Key, key, t.substr(equals + 1)};
}

std::string valueAsRead(std::string_view stored)
{
    std::string_view value = trimmed(stored);
    // Trimming comes first, so blanks outside the quotes go and those inside stay. One pair at
    // most is taken off.
    if (enclosedInQuotes(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// A value goes on one line; quotes keep blanks at its edges and quotes of its own
// that reading would otherwise strip.
std::string valueAsStored(std::string value)
{
    // A line end inside a value would break it in two, and its second part could then be read as a
    // key or section. A CRLF becomes two blanks.
    for (char& c : value)
        if (c == '\n' || c == '\r')
            c = ' ';
    // A value that already has quotes around it gets a second pair, of which valueAsRead strips
    // only the outer one.
    bool needsQuotes = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || enclosedInQuotes(value));
    return needsQuotes ? '"' + value + '"' : value;
}

// Settings files take no blanks and no sign before a hexadecimal number.
std::optional<std::int32_t> parseIniInteger(std::string_view text) { return scanInt32(text, {}); }

// Where a key stands, or where it would go: after the last key of the first section of
// that name (after its header when it has none).
struct Place {
    // When this is set the key exists and insertAfter is of no interest; when both are empty the
    // section itself is missing.
    std::optional<std::size_t> keyLine;
    std::optional<std::size_t> insertAfter;
};

template <class Lines>
Place locate(const Lines& lines, std::string_view section, std::string_view key)
{
    using Kind = typename Lines::value_type::Kind;
    // Line stores its name in lower case, so lowering the wanted names here makes the search blind
    // to case.
    const std::string wantedSection = lowerCase(section);
    const std::string wantedKey = lowerCase(key);
    Place place;
    bool inSection = false;
    int sectionsSeen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.kind == Kind::Section) {
            inSection = line.name == wantedSection;
            if (inSection && ++sectionsSeen == 1)
                place.insertAfter = i;
        } else if (line.kind == Kind::Key && inSection) {
            if (line.name == wantedKey) {
                place.keyLine = i;
                return place;
            }
            if (sectionsSeen == 1)
                place.insertAfter = i;
        }
    }
    return place;
}

// The atomic replace makes a new file (another identity); size and time tell a file
// changed in place.
bool sameFile(const os::FileStatus& a, const os::FileStatus& b)
{
    return a.kind == b.kind && a.id == b.id && a.size == b.size && a.modified == b.modified
        && a.modifiedNanos == b.modifiedNanos;
}

}  // namespace

IniFile::Line::Line(std::string text, std::string end) : text(std::move(text)), end(std::move(end))
{
    // Reads the member, as the parameter of the same name has been moved from. The lowered name
    // serves comparison; the spelling of the file stays in text.
    ParsedLine parsed = parseLine(this->text);
    kind = parsed.kind == ParsedLine::Kind::Section ? Kind::Section
        : parsed.kind == ParsedLine::Kind::Key      ? Kind::Key
                                                    : Kind::Other;
    name = lowerCase(parsed.name);
}

// Touches no file; the first read or write does.
IniFile::IniFile(os::FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

std::string IniFile::iniReadString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    return find(section, key).value_or(defaultValue);
}

std::int32_t IniFile::iniReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue)
{
    auto text = find(section, key);
    if (!text)
        return defaultValue;
    // Text that is no integer counts like an absent key.
    return parseIniInteger(*text).value_or(defaultValue);
}

bool IniFile::readSwitch(const std::string& section, const std::string& key, bool defaultValue)
{
    // Only "1" is on: "true" or an empty value reads as off even where the default is on.
    return iniReadString(section, key, defaultValue ? "1" : "0") == "1";
}

void IniFile::writeSwitch(const std::string& section, const std::string& key, bool value)
{
    iniWriteString(section, key, value ? "1" : "0");
}

void IniFile::iniWriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    iniWriteString(section, key, std::to_string(value));
}

void IniFile::iniWriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string stored = valueAsStored(value);
    // A value already on disk needs no write, so an exit that changed nothing costs no
    // disk work.
    refresh();
    if (holds(section, key, stored))
        return;
    const auto lock = lockForChanging(fs_, path_);
    // What the disk holds now: another process may have written since it was read.
    load();
    if (holds(section, key, stored))
        return;
    store(withValue(section, key, stored));
}

bool IniFile::holds(std::string_view section, std::string_view key, const std::string& stored) const
{
    const Place place = locate(lines_, section, key);
    return place.keyLine && valueAsRead(parseLine(lines_[*place.keyLine].text).value) == valueAsRead(stored);
}

IniFile::Lines IniFile::withValue(const std::string& section, const std::string& key, const std::string& stored) const
{
    Lines lines = lines_;
    auto giveLineEnd = [&lines](std::size_t i) {
        if (lines[i].end.empty())
            lines[i].end = "\n";
    };
    const Place place = locate(lines, section, key);
    if (place.keyLine) {
        Line& line = lines[*place.keyLine];
        line = Line(std::string(parseLine(line.text).name) + "=" + stored, line.end);
    } else if (place.insertAfter) {
        giveLineEnd(*place.insertAfter);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*place.insertAfter + 1),
                     Line(key + "=" + stored, "\n"));
    } else {
        if (!lines.empty())
            giveLineEnd(lines.size() - 1);
        lines.emplace_back("[" + section + "]", "\n");
        lines.emplace_back(key + "=" + stored, "\n");
    }
    return lines;
}

// The file read last is still the one at the path unless another process replaced it.
void IniFile::refresh()
{
    std::error_code ignored;
    if (!loaded_ || !sameFile(fs_.status(path_, ignored), loadedFrom_))
        load();
}

void IniFile::load()
{
    loaded_ = true;
    byteOrderMark_.clear();
    lines_.clear();
    const std::string bytes = readFromDisk();
    std::string_view rest = bytes;
    if (rest.starts_with(kByteOrderMark)) {
        byteOrderMark_ = kByteOrderMark;
        rest.remove_prefix(kByteOrderMark.size());
    }
    while (!rest.empty()) {
        auto lf = rest.find('\n');
        if (lf == std::string_view::npos) {
            lines_.emplace_back(std::string(rest), "");
            break;
        }
        bool crlf = lf > 0 && rest[lf - 1] == '\r';
        lines_.emplace_back(std::string(rest.substr(0, crlf ? lf - 1 : lf)), crlf ? "\r\n" : "\n");
        rest.remove_prefix(lf + 1);
    }
}

// The file's bytes; none when it is missing or unreadable.
std::string IniFile::readFromDisk()
{
    unreadable_ = false;
    loadedFrom_ = {};
    std::string bytes;
    std::error_code error;
    auto reader = fs_.openRead(path_, error);
    if (!reader) {
        unreadable_ = error != os::Failure::FileNotFound && error != os::Failure::PathNotFound;
        // Tried again only once the file has changed.
        if (unreadable_)
            loadedFrom_ = fs_.status(path_, error);
    } else {
        // Taken before the bytes: a change while they are read makes the next read read again.
        loadedFrom_ = reader->statusWhenOpened();
        if (auto whole = readWholeFile(*reader, error))
            bytes = std::move(*whole);
        else
            unreadable_ = true;
    }
    return bytes;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key)
{
    refresh();
    Place place = locate(lines_, section, key);
    if (!place.keyLine)
        return std::nullopt;
    return valueAsRead(parseLine(lines_[*place.keyLine].text).value);
}

void IniFile::store(Lines lines)
{
    writeAtomically(serialize(lines));
    lines_ = std::move(lines);
    // The file just written, which the lock keeps from other writers until then: the next
    // read need not read it again.
    std::error_code ignored;
    loadedFrom_ = fs_.status(path_, ignored);
}

std::string IniFile::serialize(const Lines& lines) const
{
    std::string content = byteOrderMark_;
    for (const Line& line : lines)
        content.append(line.text).append(line.end);
    return content;
}

void IniFile::writeAtomically(const std::string& content)
{
    if (unreadable_)
        refuse();
    // The refusal names the file, not the reason.
    std::error_code ignored;
    // refuse() throws, so a normal return means the file was replaced.
    if (!replaceWholeFile(fs_, path_, content, temporaryNames_, ignored))
        refuse();
}

void IniFile::refuse() const { throw PlatformError(texts::format(texts::Id::CannotWrite, {path_})); }

}  // namespace nimbra
