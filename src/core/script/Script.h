#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nimbra {

class CopySettings;
class UiPort;
struct RunState;

namespace os {
class Clock;
class FileSystem;
}  // namespace os

// The lines of a script file. The file is UTF-8, or CP932 when it is not valid UTF-8;
// a byte 0x1A ends it; a line ends at LF and carriage returns are not part of it.
class ScriptReader {
public:
    // Reads the whole file; raises PlatformError with the input/output text when it cannot.
    static ScriptReader open(os::FileSystem& fs, const std::string& path);
    // From the file's bytes as they are stored.
    explicit ScriptReader(const std::string& bytes);

    bool atEnd() const;
    std::string readLine();

private:
    std::string text_;
    std::size_t position_ = 0;
};

enum class ScriptStep { Job, End };

// Wait: a pause line shows its message and waits for OK or Cancel. PassOver: it is
// skipped like a comment, for a dry run, which waits for nobody.
enum class PauseLines { Wait, PassOver };

// The script line loop: skips comments, empty lines and "p" lines that are not pauses,
// shows pauses, and stops at the next job line, which it applies with parseScriptLine.
// End at the end of the file or when a pause is answered with anything but OK.
ScriptStep nextScriptJob(ScriptReader& reader, CopySettings& settings, RunState& state, UiPort& ui, os::Clock& clock,
                         PauseLines pauses = PauseLines::Wait);

// Applies one job line to RunMode and the settings; raises PlatformError
// ("'%s' は整数ではありません") on a number that does not convert, after the fields
// before it have taken their values.
void parseScriptLine(const std::string& line, CopySettings& settings, RunState& state, os::Clock& clock);

// The destination folders of the script's job lines in their order, as a run would give
// them to its jobs (each line over the ones before it); a line that does not read is
// passed over, as it names no folder a run would reach.
std::vector<std::string> scriptDestinations(ScriptReader reader, os::Clock& clock);

}  // namespace nimbra
