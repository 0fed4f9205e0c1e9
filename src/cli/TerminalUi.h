#pragma once

#include "core/common/UiPort.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/texts/Texts.h"

namespace nimbra {
struct RunState;
}

namespace nimbra::cli {

// The run shown on a terminal: log lines on standard output, message boxes as
// "CAPTION: TEXT" lines on standard error, and a redrawn progress line.
//
// Threads: the interface thread; waitUntil's bell is rung from the worker too.
class TerminalUi : public UiPort {
public:
    using Id = texts::Id;
    struct Mode {
        bool yes = false;          // answer every question OK / Yes
        bool interactive = false;  // standard input is a terminal: ask there
        bool progress = false;     // standard error is a terminal and not quiet
        bool verbose = false;      // list every file's decision on standard output
        bool quiet = false;        // errors and the questions asked, nothing else
        bool dryRun = false;
        int columns = 80;  // of the terminal that shows the progress
    };

    using LineReader = std::function<bool(std::string& line)>;
    using Clock = std::chrono::steady_clock;

    TerminalUi(RunState& state, Mode mode, std::ostream& out, std::ostream& err, LineReader readLine);

    void searchCountChanged(std::int64_t count) override;
    void copyCountChanged(std::int64_t) override {}
    void gaugeChanged(int, bool) override {}
    void processEvents() override;
    void playSound(Sound) override {}
    Answer notify(const Notice& notice) override;
    ConfirmAnswer askConfirm(const ConfirmQuestion& question) override;
    void setJobLock(bool locked) override;
    void clearLog() override {}
    void appendLogWindow(const std::string& line) override;
    void reportProblem(const std::string& text) override;
    void reportWarning(const std::string& text) override;
    void fileStarted(const std::string& name, std::int64_t size) override;
    void fileProgress(std::int64_t bytesDone) override;
    void readBackStarted(const std::string& path, std::int64_t size) override;
    void fileDecided(FileDecision decision, std::int64_t size, const std::string& line, bool logged) override;
    void waitUntil(const std::function<bool()>& ended, Wakeup& wakeup) override;
    bool listsEveryDecision() const override { return mode_.verbose; }
    bool showsLogFileLines() const override { return true; }

    // Removes the progress line (at the end of the run).
    void clearProgress();
    // The closing line: files copied, bytes, time taken, failures and the files passed
    // over (terminal only).
    void showSummary(Clock::duration elapsed, const RunNumbers& numbers);

private:
    Answer automaticAnswer(const NoticeBox& box) const;
    Answer askOnTerminal(const NoticeBox& box);
    // A reply read until it is one of `accepted`; false at the end of the input.
    bool readReply(Id prompt, std::initializer_list<std::string_view> accepted, std::string& reply);
    void drawProgress(bool force);
    std::string progressLine() const;

    RunState& state_;
    Mode mode_;
    std::ostream& out_;
    std::ostream& err_;
    LineReader readLine_;
    bool progressShown_ = false;
    std::string searchText_;  // the walk's count, shown between files
    Clock::time_point lastDraw_{};

    // The file in transfer.
    std::string fileName_;
    std::int64_t fileSize_ = 0;
    std::int64_t fileDone_ = 0;
    Clock::time_point fileStart_{};

    // The run so far.
    int filesCopied_ = 0;
    std::int64_t bytesCopied_ = 0;
    int failures_ = 0;
    int newerDestinations_ = 0;
    // A decision line already shown stands for the log line that follows it.
    std::string shownLogLine_;
};

// "12.3 MiB": bytes for a person to read.
std::string readableBytes(std::int64_t bytes);
// "1:05", "2:03:04".
std::string readableDuration(std::int64_t seconds);

}  // namespace nimbra::cli
