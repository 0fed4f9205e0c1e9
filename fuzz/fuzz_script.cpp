// Script files from arbitrary bytes: the reader, the line loop and the job-line parser
// must neither crash nor split a character of UTF-8 text.
#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/UiPort.h"
#include "core/script/Script.h"
#include "os/Clock.h"
#include "support/FixedClock.h"

#include "core/common/Text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace nimbra;

bool isUtf8(const std::string& text) { return isValidUtf8(text); }

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Answers pauses with OK and Cancel in turn and checks every message it is shown.
class AlternatingUi final : public UiPort {
public:
    bool textIsUtf8 = false;

    void searchCountChanged(std::int64_t) override {}
    void fileStarted(const std::string&, std::int64_t) override {}
    void copyCountChanged(std::int64_t) override {}
    void gaugeChanged(int, bool) override {}
    void processEvents() override {}
    void playSound(Sound) override {}
    Answer notify(const Notice& notice) override
    {
        const std::string text = texts::noticeText(notice);
        require(text.size() <= 255);
        require(!textIsUtf8 || isUtf8(text));
        okNext_ = !okNext_;
        return okNext_ ? Answer::Cancel : Answer::Ok;
    }
    ConfirmAnswer askConfirm(const ConfirmQuestion&) override { return ConfirmAnswer::Yes; }
    void setJobLock(bool) override {}
    void clearLog() override {}
    void appendLogWindow(const std::string&) override {}

private:
    bool okNext_ = false;
};

void requireUtf8Texts(const CopySettings& settings)
{
    for (int f = 0; f < static_cast<int>(TextField::Count); ++f)
        require(isUtf8(settings.text(static_cast<TextField>(f))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    test::FixedClock clock = test::march9th2007();
    AlternatingUi ui;

    bool allUtf8 = true;
    ScriptReader lines(bytes);
    while (!lines.atEnd()) {
        std::string line = lines.readLine();
        require(line.find_first_of("\n\r\x1A") == std::string::npos);
        CopySettings settings;
        RunState state;
        try {
            parseScriptLine(line, settings, state, clock);
        } catch (const PlatformError&) {
        }
        bool lineUtf8 = isUtf8(line);
        if (lineUtf8)
            requireUtf8Texts(settings);
        allUtf8 = allUtf8 && lineUtf8;
    }

    // The line loop as a run drives it, past pauses answered Cancel and past lines that
    // do not convert, to the end of the file.
    ui.textIsUtf8 = allUtf8;
    CopySettings settings;
    RunState state;
    ScriptReader loop(bytes);
    while (!loop.atEnd()) {
        try {
            nextScriptJob(loop, settings, state, ui, clock);
        } catch (const PlatformError&) {
        }
    }
    return 0;
}
