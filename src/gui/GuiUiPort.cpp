#include "gui/GuiUiPort.h"

#include "core/common/FileDate.h"
#include "core/common/Text.h"
#include "core/texts/Texts.h"
#include "gui/CopyConfirmationDialog.h"
#include "gui/MessageBoxes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>

using nimbra::Answer;
using nimbra::StatusPanel;
using nimbra::texts::Id;
namespace texts = nimbra::texts;

namespace {

std::chrono::steady_clock::duration frameInterval()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / std::clamp(rate, 30.0, 240.0)));
}

}  // namespace

GuiUiPort::GuiUiPort(QWidget* owner, std::function<bool()> windingDown)
    : owner_(owner), windingDown_(std::move(windingDown))
{
}

void GuiUiPort::setPanel(nimbra::StatusPanel which, const std::string& text)
{
    const auto panel = static_cast<std::size_t>(which);
    panels_[panel] = QString::fromStdString(text);
    panelPending_[panel] = true;
}

void GuiUiPort::searchCountChanged(std::int64_t count)
{
    setPanel(StatusPanel::SearchCount, texts::format(Id::StatusSearch, {std::to_string(count)}));
    searched_ = count;
    progressPending_ = true;
}

void GuiUiPort::entriesFound(std::int64_t count)
{
    found_ = count;
    progressPending_ = true;
}

void GuiUiPort::fileStarted(const std::string& name, std::int64_t size)
{
    setPanel(StatusPanel::FileName, name);
    setPanel(StatusPanel::FileSize, texts::format(Id::StatusSize, {nimbra::sizeText(size)}));
}

void GuiUiPort::readBackStarted(const std::string& path, std::int64_t size)
{
    fileStarted(texts::format(Id::StatusReadingBack, {path}), size);
}

void GuiUiPort::copyCountChanged(std::int64_t count)
{
    setPanel(StatusPanel::CopyCount, texts::format(Id::StatusCopied, {std::to_string(count)}));
}

// The gauge is not repainted at once: the next frame shows the percent, which is prompt
// for a person and spares a wait on the display for every file.
void GuiUiPort::gaugeChanged(int percent, bool /*promptly*/)
{
    gauge_ = percent;
    gaugePending_ = true;
}

void GuiUiPort::processEvents()
{
    if (!hasPending()) {
        QCoreApplication::processEvents();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (start < nextFrame_) {
        QCoreApplication::processEvents();
        return;
    }
    showPending();
    QCoreApplication::processEvents();  // paints what showPending changed
    // A frame that costs much (a slow or remote display, long lines to lay out) spaces out
    // the next ones, so that showing the run takes no more than about a tenth of it.
    nextFrame_ = std::max(nextFrame_, start + (std::chrono::steady_clock::now() - start) * kCostShare);
}

void GuiUiPort::showPending()
{
    if (!hasPending())
        return;
    nextFrame_ = std::chrono::steady_clock::now() + frameInterval();
    for (int panel = 0; panel < kPanels; ++panel) {
        if (panelPending_[panel]) {
            panelPending_[panel] = false;
            emit statusTextShown(static_cast<nimbra::StatusPanel>(panel), panels_[panel]);
        }
    }
    if (gaugePending_) {
        gaugePending_ = false;
        emit gaugeShown(gauge_);
    }
    if (progressPending_) {
        progressPending_ = false;
        emit runProgressShown(searched_, found_);
    }
    if (!lines_.isEmpty()) {
        emit logLinesShown(lines_);
        lines_.clear();
    }
}

void GuiUiPort::playSound(nimbra::Sound sound)
{
    if (!windingDown_() && !unattended_)
        nimbra::gui::playSound(sound);
}

Answer GuiUiPort::notify(const nimbra::Notice& notice)
{
    const nimbra::NoticeBox box = texts::boxOf(notice);
    if (unattended_)
        return answerUnattended(notice, box);
    if (windingDown_())
        return box.declined;
    return show(box);
}

void GuiUiPort::answerUnattended(UnattendedReport* report, std::function<void(const std::string&)> logLine)
{
    unattended_ = report;
    unattendedLog_ = report ? std::move(logLine) : nullptr;
}

// The run was asked for by whoever set it up, so its start needs no answer; a question of
// the job's own is the person's to answer, and nobody is there: it counts as "no".
Answer GuiUiPort::answerUnattended(const nimbra::Notice& notice, const nimbra::NoticeBox& box)
{
    if (notice.message == Id::StartQuestion)
        return Answer::Ok;
    const bool question = box.buttons != nimbra::Buttons::Ok;
    (question ? unattended_->declined : unattended_->notices).push_back(box.text);
    if (unattendedLog_)
        unattendedLog_(question ? texts::format(Id::CompanionAnsweredNo, {box.text}) : box.text);
    return box.declined;
}

// The end words stay as they are on their own line; the numbers say what they cover.
Answer GuiUiPort::runEnded(const nimbra::Notice& notice, const nimbra::RunNumbers& numbers)
{
    if (unattended_)
        unattended_->endText = texts::boxOf(notice).text;
    if (windingDown_() || unattended_)
        return Answer::Ok;
    nimbra::NoticeBox box = texts::boxOf(notice);
    box.text += "\n" + nimbra::numbersText(numbers);
    return show(box);
}

Answer GuiUiPort::show(const nimbra::NoticeBox& box)
{
    if (box.sound)
        nimbra::gui::playSound(*box.sound);
    // The person reads the box beside the panels and the log as they stand.
    showPending();
    return nimbra::gui::showMessageBox(owner_, box);
}

void GuiUiPort::dropPending()
{
    for (bool& pending : panelPending_)
        pending = false;
    gaugePending_ = false;
    progressPending_ = false;
    lines_.clear();
}

nimbra::ConfirmAnswer GuiUiPort::askConfirm(const nimbra::ConfirmQuestion& question)
{
    if (unattended_) {
        const std::string path = nimbra::displayText(question.pathInJob);
        unattended_->unconfirmedFiles.push_back(path);
        if (unattendedLog_)
            unattendedLog_(texts::format(Id::CompanionFileNotConfirmed, {path}));
        return nimbra::ConfirmAnswer::Skip;
    }
    if (windingDown_())
        return nimbra::ConfirmAnswer::Abort;
    showPending();
    return CopyConfirmationDialog::ask(question, owner_);
}

void GuiUiPort::setJobLock(bool locked)
{
    if (!locked)
        showPending();
    emit jobLockChanged(locked);
}

void GuiUiPort::clearLog()
{
    lines_.clear();
    emit logCleared();
}

void GuiUiPort::appendLogWindow(const std::string& line) { lines_.append(QString::fromStdString(line)); }

// A newer file in the backup is no copy, so the log file keeps no line for it; the window
// shows one, so that the person sees what was left as it was.
void GuiUiPort::fileDecided(nimbra::FileDecision decision, std::int64_t, const std::string& line, bool)
{
    if (decision == nimbra::FileDecision::DestinationNewer)
        appendLogWindow(nimbra::texts::format(nimbra::texts::Id::DestinationNewerWarning, {line}));
}

// The window's own event loop runs until the worker's news (or a click on the stop
// button) answers the question; each wake only posts a look to this thread.
void GuiUiPort::waitUntil(const std::function<bool()>& ended, nimbra::Wakeup& wakeup)
{
    showPending();
    QEventLoop loop;
    const nimbra::Wakeup::Listener listener(
        wakeup, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    while (!ended()) {
        // An application that is quitting runs no loop any more: nothing is left to answer.
        if (loop.exec() < 0) {
            wakeup.block(ended);
            return;
        }
    }
}

bool GuiUiPort::hasPending() const
{
    return gaugePending_ || progressPending_ || !lines_.isEmpty()
        || std::find(std::begin(panelPending_), std::end(panelPending_), true) != std::end(panelPending_);
}
