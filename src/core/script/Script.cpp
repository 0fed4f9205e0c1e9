#include "core/script/Script.h"

#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/common/WholeFile.h"
#include "os/CharacterConversion.h"
#include "os/Clock.h"
#include "os/FileSystem.h"

#include <string_view>

namespace nimbra {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPauseMessageBytes = 256;

// One character of text that may hold stray bytes: a UTF-8 sequence, or a single byte
// that is not part of one. A separator (",", "\"") is never inside a character.
std::size_t characterLengthAt(std::string_view text, std::size_t i)
{
    std::size_t length = utf8SequenceAt(text, i);
    return length == 0 ? 1 : length;
}

// Byte count of the first n characters of text (all of it when it has fewer).
std::size_t bytesOfCharacters(std::string_view text, std::size_t n)
{
    std::size_t i = 0;
    for (; n > 0 && i < text.size(); --n)
        i += characterLengthAt(text, i);
    return i;
}

std::string_view firstCharacters(std::string_view text, std::size_t n)
{
    return text.substr(0, bytesOfCharacters(text, n));
}

// Characters from..to (counting from 1, both included) of text, fewer or none when it is shorter.
std::string characterRange(std::string_view text, std::size_t from, std::size_t to)
{
    std::string_view tail = text.substr(bytesOfCharacters(text, from - 1));
    return std::string(firstCharacters(tail, to - from + 1));
}

// The longest start of text that fits in maxBytes without splitting a character.
std::string_view fitBytes(std::string_view text, std::size_t maxBytes)
{
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + characterLengthAt(text, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::string_view withoutLastCharacter(std::string_view text)
{
    std::size_t lastStart = 0;
    for (std::size_t i = 0; i < text.size(); i += characterLengthAt(text, i))
        lastStart = i;
    return text.substr(0, lastStart);
}

// Script text as UTF-8: kept when it is UTF-8 already, else read as CP932, else kept as
// it stands so that the ASCII parts of the lines still work.
std::string decodeScriptText(std::string bytes)
{
    if (auto end = bytes.find(kEndOfFile); end != std::string::npos)
        bytes.resize(end);
    if (isValidUtf8(bytes)) {
        // A leading byte-order mark would make the first line a job line.
        if (std::string_view(bytes).starts_with(kByteOrderMark))
            bytes.erase(0, kByteOrderMark.size());
        return bytes;
    }
    if (auto decoded = os::decodeCp932(bytes))
        return *decoded;
    return bytes;
}

std::string pauseMessage(std::string_view line)
{
    auto quote = line.find('"');
    std::string_view rest = quote == std::string_view::npos ? line : line.substr(quote + 1);
    return std::string(withoutLastCharacter(fitBytes(rest, kPauseMessageBytes)));
}

bool isCommentLine(std::string_view line) { return line.empty() || line[0] == '#'; }

// A pause line, or a line that is passed over like a comment.
bool startsWithP(std::string_view line) { return line[0] == 'p' || line[0] == 'P'; }

bool isPauseLine(std::string_view line) { return lowerCase(firstCharacters(line, 5)) == "pause"; }

// What is left of a job line as it is read from the front. Positions count characters
// from 1 and are 0 when the character is missing; a drop never splits a character.
class LineRest {
public:
    explicit LineRest(std::string_view line) : rest_(line) {}

    std::size_t position(char separator) const
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < rest_.size(); i += characterLengthAt(rest_, i)) {
            ++count;
            if (rest_[i] == separator)
                return count;
        }
        return 0;
    }
    std::string before(std::size_t position) const
    {
        return position <= 1 ? std::string() : std::string(firstCharacters(rest_, position - 1));
    }
    std::string_view first(std::size_t n) const { return firstCharacters(rest_, n); }
    void drop(std::size_t n) { rest_.remove_prefix(bytesOfCharacters(rest_, n)); }
    bool empty() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

void setDay(CopySettings& settings, const std::string& year, const std::string& month, const std::string& day)
{
    settings.setText(TextField::SetDateY, year);
    settings.setText(TextField::SetDateM, month);
    settings.setText(TextField::SetDateD, day);
}

// The reader of one job line, step by step in the order of its fields.
class JobLineParser {
public:
    JobLineParser(const std::string& line, CopySettings& settings, RunState& state, os::Clock& clock)
        : rest_(line), settings_(settings), state_(state), clock_(clock)
    {
    }

    void parse()
    {
        readRunMode();
        readFolders();
        for (Switch s : {Switch::NewFileCopy, Switch::SubDirCopy, Switch::CreateSubDir, Switch::CopyCheck,
                         Switch::OWCheck, Switch::LogFileCreate, Switch::LogFileNameSet})
            readSwitch(s);
        if (settings_.on(Switch::LogFileNameSet))
            readLogFileName();
        readSwitch(Switch::SetDateCheck);
        if (settings_.on(Switch::SetDateCheck))
            readDay();
        readExtCheck();
        if (settings_.on(Switch::ExtCheck))
            readExtensions();
    }

private:
    std::int32_t integerBeforeComma() const { return strToInt(rest_.before(rest_.position(','))); }
    std::string textBeforeQuote() const { return rest_.before(rest_.position('"')); }

    void readRunMode()
    {
        state_.runMode = static_cast<RunMode>(integerBeforeComma());
        rest_.drop(rest_.position(',') + 1);
    }

    void readFolders()
    {
        settings_.setText(TextField::SourceFolder, textBeforeQuote());
        rest_.drop(rest_.position('"') + 2);
        settings_.setText(TextField::DestFolder, textBeforeQuote());
        rest_.drop(rest_.position('"') + 1);
    }

    void readSwitch(Switch s)
    {
        settings_.set(s, integerBeforeComma() != 0);
        rest_.drop(rest_.position(','));
    }

    void readLogFileName()
    {
        rest_.drop(1);
        settings_.setText(TextField::LogFileName, textBeforeQuote());
        rest_.drop(rest_.position('"') + 1);
    }

    void readDay()
    {
        if (lowerCase(rest_.first(4)) == "date") {
            os::LocalTime today = clock_.toLocal(clock_.now());
            setDay(settings_, zeroPadded(today.year, 4), zeroPadded(today.month, 2), zeroPadded(today.day, 2));
            rest_.drop(5);
            return;
        }
        std::size_t c = rest_.position(',');
        std::string day = rest_.before(c);
        setDay(settings_, characterRange(day, 1, 4), characterRange(day, 6, 7), characterRange(day, 9, 10));
        rest_.drop(c);
    }

    // The line may end right after this field when it is off.
    void readExtCheck()
    {
        std::size_t c = rest_.position(',');
        if (c == 0)
            c = 2;
        settings_.set(Switch::ExtCheck, strToInt(rest_.before(c)) != 0);
        rest_.drop(c);
    }

    void readExtensions()
    {
        std::int32_t mode = integerBeforeComma();
        if (mode == 1 || mode == 2)
            settings_.set(Switch::Copied, mode == 1);
        // Up to and including the first character after the opening quote: the first
        // extension is written with its ".", which this drops.
        rest_.drop(rest_.position('"') + 1);
        settings_.setText(extensionField(0), textBeforeQuote());
        rest_.drop(rest_.position('"') + 2);
        for (int i = 1; i < kExtensionCount - 1; ++i) {
            if (rest_.empty())
                return;
            settings_.setText(extensionField(i), textBeforeQuote());
            rest_.drop(rest_.position('"') + 2);
        }
        if (!rest_.empty())
            settings_.setText(extensionField(kExtensionCount - 1), textBeforeQuote());
    }

    LineRest rest_;
    CopySettings& settings_;
    RunState& state_;
    os::Clock& clock_;
};

}  // namespace

ScriptReader ScriptReader::open(os::FileSystem& fs, const std::string& path)
{
    std::error_code error;
    auto reader = fs.openRead(path, error);
    if (!reader)
        raiseIoError(error);
    auto bytes = readWholeFile(*reader, error);
    if (!bytes)
        raiseIoError(error);
    return ScriptReader(*bytes);
}

ScriptReader::ScriptReader(const std::string& bytes) : text_(decodeScriptText(bytes)) {}

bool ScriptReader::atEnd() const { return position_ >= text_.size(); }

std::string ScriptReader::readLine()
{
    std::size_t end = text_.find('\n', position_);
    if (end == std::string::npos)
        end = text_.size();
    std::string line;
    line.reserve(end - position_);
    for (std::size_t i = position_; i < end; ++i)
        if (text_[i] != '\r')
            line += text_[i];
    position_ = end + 1;
    return line;
}

ScriptStep nextScriptJob(ScriptReader& reader, CopySettings& settings, RunState& state, UiPort& ui, os::Clock& clock,
                         PauseLines pauses)
{
    while (!reader.atEnd()) {
        std::string line = reader.readLine();
        if (isCommentLine(line))
            continue;
        if (startsWithP(line)) {
            if (!isPauseLine(line) || pauses == PauseLines::PassOver)
                continue;
            if (ui.notify({texts::Id::ScriptPause, {pauseMessage(line)}}) != Answer::Ok)
                return ScriptStep::End;
            continue;
        }
        parseScriptLine(line, settings, state, clock);
        return ScriptStep::Job;
    }
    return ScriptStep::End;
}

void parseScriptLine(const std::string& line, CopySettings& settings, RunState& state, os::Clock& clock)
{
    JobLineParser(line, settings, state, clock).parse();
}

std::vector<std::string> scriptDestinations(ScriptReader reader, os::Clock& clock)
{
    std::vector<std::string> destinations;
    CopySettings settings;
    RunState state;
    while (!reader.atEnd()) {
        const std::string line = reader.readLine();
        if (isCommentLine(line) || startsWithP(line))
            continue;
        try {
            parseScriptLine(line, settings, state, clock);
        } catch (const PlatformError&) {
            continue;
        }
        destinations.push_back(settings.text(TextField::DestFolder));
    }
    return destinations;
}

}  // namespace nimbra
