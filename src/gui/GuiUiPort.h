#pragma once

#include "core/common/UiPort.h"
#include "gui/StatusPanel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// What a run that nobody watches met instead of its boxes: the questions it counted as
// "no", the files it did not copy because they asked for a confirmation, the notices it
// would have shown, and its end words.
struct UnattendedReport {
    std::vector<std::string> declined;
    std::vector<std::string> unconfirmedFiles;
    std::vector<std::string> notices;
    std::string endText;
};

// What a copy run needs from the windows: the status panels, the gauge, the job lock and
// the log lines, which it shows through its signals for the main window to take, and the
// boxes and the confirmation dialog, which stand over the window it is given.
//
// What the run reports is kept here and shown at the run's pending-events points, at most
// once per frame of the display, so that a run of many small files is not held up by
// painting; before any question, wait or end of a job the widgets are brought up to
// date, so the person sees the run as it stands.
//
// Threads: the interface thread; a wait's wakes are posted to it from the worker.
class GuiUiPort : public QObject, public nimbra::UiPort {
    Q_OBJECT
public:
    // `windingDown` is true once the person has closed the window while a job runs: the
    // run is then only winding down, and asks and tells nothing more.
    explicit GuiUiPort(
        QWidget* owner, std::function<bool()> windingDown = [] { return false; });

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

    // While a report is given, the run is unattended: no box, no dialog, no sound; the
    // start question is taken as given, every other question counts as "no", and what was
    // answered so goes to `logLine` (the run's log) too. Null ends it.
    void answerUnattended(UnattendedReport* report, std::function<void(const std::string&)> logLine = {});

    // Forgets what the last run reported and not yet shown.
    void dropPending();

    // Shows everything reported so far now.
    void showPending();

signals:
    void statusTextShown(nimbra::StatusPanel panel, const QString& text);
    void gaugeShown(int percent);
    // The run as a whole: entries searched against those of the folders listed so far.
    void runProgressShown(std::int64_t searched, std::int64_t found);
    void logLinesShown(const QStringList& lines);
    void logCleared();
    void jobLockChanged(bool locked);

private:
    nimbra::Answer show(const nimbra::NoticeBox& box);
    nimbra::Answer answerUnattended(const nimbra::Notice& notice, const nimbra::NoticeBox& box);
    bool hasPending() const;
    void setPanel(nimbra::StatusPanel panel, const std::string& text);

    QWidget* owner_;
    std::function<bool()> windingDown_;
    UnattendedReport* unattended_ = nullptr;
    std::function<void(const std::string&)> unattendedLog_;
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
