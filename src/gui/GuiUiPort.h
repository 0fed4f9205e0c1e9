#pragma once

#include "core/common/UiPort.h"

#include <QString>
#include <QStringList>

#include <chrono>

class MainWindow;

namespace nimbra {
// The main window's status bar, left to right.
enum class StatusPanel { SearchCount = 0, FileName = 1, FileSize = 2, CopyCount = 3 };
constexpr int kStatusPanelCount = 4;
}  // namespace nimbra

// What a copy run needs from the windows: the main window's status panels, gauge and
// job lock, the log window, the message-box wrapper and the confirmation dialog.
//
// What the run reports is kept here and put into the widgets at the run's pending-events
// points, at most once per frame of the display, so that a run of many small files is
// not held up by painting; before any question, wait or end of a job the widgets are
// brought up to date, so the person sees the run as it stands.
//
// Threads: the interface thread; a wait's wakes are posted to it from the worker.
class GuiUiPort : public nimbra::UiPort {
public:
    explicit GuiUiPort(MainWindow& form) : form_(form) {}

    void searchCountChanged(std::int64_t count) override;
    void entriesFound(std::int64_t count) override;
    void fileStarted(const std::string& name, std::int64_t size) override;
    void readBackStarted(const std::string& path, std::int64_t size) override;
    void copyCountChanged(std::int64_t count) override;
    void gaugeChanged(int percent, bool promptly) override;
    void processEvents() override;
    void playSound(nimbra::Sound sound) override;
    nimbra::Answer notify(const nimbra::Notice& notice) override;
    nimbra::ConfirmAnswer askConfirm(const nimbra::ConfirmQuestion& question) override;
    void setJobLock(bool locked) override;
    void clearLog() override;
    void appendLogWindow(const std::string& line) override;
    void fileDecided(nimbra::FileDecision decision, std::int64_t size, const std::string& line, bool logged) override;
    void waitUntil(const std::function<bool()>& ended, nimbra::Wakeup& wakeup) override;
    nimbra::Answer runEnded(const nimbra::Notice& notice, const nimbra::RunNumbers& numbers) override;

    // Forgets what the last run reported and not yet shown.
    void dropPending();

    // Puts everything reported so far into the widgets now.
    void showPending();

private:
    // Once the user has closed the main window the run is only winding down: it asks
    // and tells nothing more.
    bool windingDown() const;
    bool hasPending() const;
    void setPanel(nimbra::StatusPanel panel, const std::string& text);

    MainWindow& form_;
    static constexpr int kPanels = nimbra::kStatusPanelCount;
    static constexpr int kCostShare = 10;  // a frame's cost times this is the least time to the next
    QString panels_[kPanels];
    bool panelPending_[kPanels] = {};
    int gauge_ = 0;
    bool gaugePending_ = false;
    std::int64_t searched_ = 0;
    std::int64_t found_ = 0;
    bool progressPending_ = false;
    QStringList lines_;
    std::chrono::steady_clock::time_point nextFrame_{};
};
