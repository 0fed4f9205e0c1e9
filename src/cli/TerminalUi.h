#pragma once

#include "core/common/UiPort.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

namespace nimbra {
struct RunState;
}

namespace nimbra::cli {

// The run shown on a terminal: log lines on standard output, message boxes as
// "CAPTION: TEXT" lines on standard error, and a redrawn progress line.
class TerminalUi : public UiPort {
public:
    struct Mode {
        bool yes = false;          // answer every question OK / Yes
        bool interactive = false;  // standard input is a terminal: ask there
        bool progress = false;     // standard error is a terminal and not quiet
    };

    using LineReader = std::function<bool(std::string& line)>;

    TerminalUi(RunState& state, Mode mode, std::ostream& out, std::ostream& err, LineReader readLine);

    void setStatusText(int panel, const std::string& text) override;
    void setGauge(int percent, bool repaintNow) override;
    void processEvents() override;
    void playSound(Sound) override {}
    Answer showMessage(BoxKind kind, const std::string& text, Buttons buttons) override;
    ConfirmAnswer askConfirm(const ConfirmQuestion& question) override;
    void setJobLock(bool locked) override;
    void clearLog() override {}
    void appendLogWindow(const std::string& line) override;
    void reportProblem(const std::string& text) override;

    // Removes the progress line (at the end of the run).
    void clearProgress();

private:
    Answer automaticAnswer(Buttons buttons) const;
    Answer askOnTerminal(Buttons buttons);
    void drawProgress(bool force);

    RunState& state_;
    Mode mode_;
    std::ostream& out_;
    std::ostream& err_;
    LineReader readLine_;
    std::string panels_[4];
    int percent_ = 0;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace nimbra::cli
