/*
 * Shows a run on two streams: decision and log lines go to out_, while messages, questions and the
 * progress line go to err_. The run's callbacks update the current file and the running totals,
 * from which progressLine and showSummary build their text. Both streams may share one terminal,
 * so whatever prints a line of its own first calls clearProgress, and a later callback draws the
 * progress again. An interrupt becomes a stop request in processEvents, and from then on notify
 * declines questions without asking.
 */
#include "cli/TerminalUi.h"

#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/texts/Texts.h"
#include "os/Terminal.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace nimbra::cli {
namespace {

using texts::Id;

// Speed and time left are worth showing only for a file that takes a while.
constexpr std::int64_t kLargeFile = 16LL << 20;
// Unforced drawings closer together than this are skipped, which limits them to about ten a
// second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// "はい(&Y)" and "&Yes" read "はい" and "Yes" on a terminal.
std::string plainButton(const NoticeBox& box, Answer answer)
{
    std::string text = box.textOf(answer);
    // The cut has to come before the ampersands are erased, or "(&Y)" would become "(Y)" and no
    // longer be found.
    if (auto at = text.find("(&"); at != std::string::npos)
        text.resize(at);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

std::string lower(std::string text)
{
    // The unsigned char parameter matters for UTF-8 replies: their bytes above 127 would otherwise
    // reach tolower as negative values, which is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Id decisionTag(FileDecision decision, bool dryRun)
{
    switch (decision) {
    case FileDecision::Copied: return dryRun ? Id::CliDecisionWouldCopy : Id::CliDecisionCopied;
    case FileDecision::UpToDate: return Id::CliDecisionUpToDate;
    case FileDecision::Filtered: return Id::CliDecisionFiltered;
    case FileDecision::Declined: return Id::CliDecisionDeclined;
    case FileDecision::Failed: return Id::CliDecisionFailed;
    case FileDecision::DestinationNewer: return Id::CliDecisionDestinationNewer;
    }
    // Reached only by a value outside the cases above, which then reads as a failure.
    return Id::CliDecisionFailed;
}

bool allWentWell(const Notice& notice)
{
    auto fine = [](Id id) { return id == Id::EndDone || id == Id::EndNothingToCopy; };
    // A dry run's closing notice carries the outcome as text in its first argument, so it is
    // compared with the texts and not with the ids.
    if (notice.message == Id::DryRunEnd && !notice.arguments.empty())
        return notice.arguments[0] == texts::text(Id::EndDone)
            || notice.arguments[0] == texts::text(Id::EndNothingToCopy);
    return fine(notice.message);
}

// A quiet run is for cron: it tells what went wrong and what was declined for want of
// someone to ask, never that all went well nor a question that -y answered.
bool worthTellingWhenQuiet(const Notice& notice, Buttons buttons, bool yes)
{
    // A box with only OK is a message, told unless it reports success. Any other box is a
    // question, told unless yes has answered it.
    if (buttons == Buttons::Ok)
        return !allWentWell(notice);
    return !yes;
}

std::string fileCount(std::int64_t count)
{
    // Only 1 takes the singular pattern; 0 goes with the plural.
    return texts::format(count == 1 ? Id::CliFileCountOne : Id::CliFileCountMany, {std::to_string(count)});
}

}  // namespace

// Divides by 1024 until the value is below 1024 or the last unit is reached. Values under 10 keep
// one decimal: 1536 gives "1.5 KiB" and 20971520 gives "20 MiB".
std::string readableBytes(std::int64_t bytes)
{
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::string readableDuration(std::int64_t seconds)
{
    // 7384 seconds give 2 hours, 123 % 60 = 3 minutes and 4 seconds. The minutes are padded to two
    // digits only when hours stand before them.
    const std::int64_t hours = seconds / 3600;
    const std::string minutesAndSeconds = zeroPadded(static_cast<int>(seconds / 60 % 60), hours > 0 ? 2 : 1) + ":"
        + zeroPadded(static_cast<int>(seconds % 60), 2);
    return hours > 0 ? std::to_string(hours) + ":" + minutesAndSeconds : minutesAndSeconds;
}

// The state and both streams are held by reference and must outlive this object.
TerminalUi::TerminalUi(RunState& state, Mode mode, std::ostream& out, std::ostream& err, LineReader readLine)
    : state_(state), mode_(mode), out_(out), err_(err), readLine_(std::move(readLine))
{
}

void TerminalUi::searchCountChanged(std::int64_t count)
{
    // Shown only while no file is in transfer; progressLine leaves it out otherwise.
    searchText_ = texts::format(Id::StatusSearch, {std::to_string(count)});
    drawProgress(false);
}

// An interrupt is the run's stop.
void TerminalUi::processEvents()
{
    // The count is only read, never reset here, so an interrupt requests the stop again at each
    // later call.
    if (os::interruptCount() > 0)
        state_.stop.request();
}

// Blocks, but not past an interrupt: Ctrl-C ends a wait for the disk at once.
void TerminalUi::waitUntil(const std::function<bool()>& ended, Wakeup& wakeup)
{
    // Set up before the first test of ended(), so that an end reached between the test and the
    // wait can still ring.
    const Wakeup::Listener bell(wakeup, [] { os::wakeTerminal(); });
    // Only ended() leaves the loop. An interrupt wakes it and requests the stop, and then the
    // condition is tested again.
    while (!ended()) {
        os::waitForWake();
        processEvents();
    }
}

void TerminalUi::fileStarted(const std::string& name, std::int64_t size)
{
    fileName_ = name;
    fileSize_ = size;
    fileDone_ = 0;
    // The speed and the time left are measured from here.
    fileStart_ = Clock::now();
    // Forced, so that a new name appears even within the redraw interval.
    drawProgress(true);
}

void TerminalUi::readBackStarted(const std::string& path, std::int64_t size)
{
    // Counts as a new file for the progress line, so bytes and time start again from zero and the
    // speed is that of the reading alone.
    fileStarted(texts::format(Id::StatusReadingBack, {path}), size);
}

void TerminalUi::fileProgress(std::int64_t bytesDone)
{
    fileDone_ = bytesDone;
    drawProgress(false);
}

// The totals are updated before the verbose test, so the summary is the same with or without the
// list. In a dry run, Copied counts the files that would be copied.
void TerminalUi::fileDecided(FileDecision decision, std::int64_t size, const std::string& line, bool logged)
{
    if (decision == FileDecision::Copied) {
        ++filesCopied_;
        bytesCopied_ += size;
    } else if (decision == FileDecision::Failed) {
        ++failures_;
    } else if (decision == FileDecision::DestinationNewer) {
        ++newerDestinations_;
    }
    // An empty name makes progressLine show the run's totals until the next file starts.
    fileName_.clear();
    if (!mode_.verbose)
        return;
    clearProgress();
    out_ << texts::text(decisionTag(decision, mode_.dryRun)) << ": " << line << '\n';
    if (mode_.progress)
        out_.flush();
    // Remembered only when the same line is about to arrive through appendLogWindow. Otherwise it
    // is emptied, so that an older line cannot suppress a later one.
    shownLogLine_ = logged ? line : std::string();
}

void TerminalUi::appendLogWindow(const std::string& line)
{
    // A dry run's list is what was asked for; a real run's lines are chatter to a cron job.
    if (mode_.quiet && !mode_.dryRun)
        return;
    if (!shownLogLine_.empty() && line == shownLogLine_) {
        // One decision line stands for one log line, so a second identical log line is printed.
        shownLogLine_.clear();
        return;
    }
    clearProgress();
    out_ << line << '\n';
    if (mode_.progress)
        out_.flush();  // keeps the lines ahead of the progress line on a shared terminal
}

void TerminalUi::reportProblem(const std::string& text)
{
    // Shares its counter with the files decided as Failed, so the summary shows one figure for
    // both.
    ++failures_;
    clearProgress();
    err_ << "nimbra-cli: " << text << '\n' << std::flush;
}

void TerminalUi::reportWarning(const std::string& text)
{
    // Unlike a problem, a warning is not added to the failures.
    clearProgress();
    err_ << captionOf(BoxKind::Warning) << ": " << text << '\n' << std::flush;
}

void TerminalUi::setJobLock(bool locked)
{
    // Each job starts by clearing AbortRequested; a Ctrl-C pressed before must still count.
    if (locked)
        processEvents();
}

Answer TerminalUi::automaticAnswer(const NoticeBox& box) const
{
    // After Ctrl-C every question is declined, so the run ends as soon as it can.
    return mode_.yes && !state_.stop.requested() ? box.accepted() : box.declined;
}

// The words in `accepted` must be lower case, since the reply is lowered before it is compared. An
// empty line is asked again like a typo.
bool TerminalUi::readReply(Id prompt, std::initializer_list<std::string_view> accepted, std::string& reply)
{
    err_ << texts::text(prompt) << std::flush;
    while (readLine_(reply)) {
        reply = lower(reply);
        if (std::find(accepted.begin(), accepted.end(), reply) != accepted.end())
            return true;
        // A typo must not count as a refusal that skips a file or cancels the run.
        err_ << texts::text(Id::CliAskAgain) << texts::text(prompt) << std::flush;
    }
    return false;
}

Answer TerminalUi::askOnTerminal(const NoticeBox& box)
{
    std::string reply;
    // Each kind of box admits only its own words, which is why one list of accepting words below
    // can serve both.
    const bool read = box.buttons == Buttons::OkCancel
        ? readReply(Id::CliAskOkCancel, {"o", "ok", "c", "cancel", "キャンセル"}, reply)
        : readReply(Id::CliAskYesNo, {"y", "yes", "はい", "n", "no", "いいえ"}, reply);
    const bool accepted = reply == "y" || reply == "yes" || reply == "o" || reply == "ok" || reply == "はい";
    // At the end of the input the reply may still hold a rejected line, so `read` has to be true
    // as well; otherwise the question is declined.
    return read && accepted ? box.accepted() : box.declined;
}

Answer TerminalUi::notify(const Notice& notice)
{
    const NoticeBox box = texts::boxOf(notice);
    clearProgress();
    // Comes before the test below, so that a Ctrl-C pressed just now already keeps the question
    // from being asked.
    processEvents();
    const bool asked = !(box.buttons == Buttons::Ok || mode_.yes || !mode_.interactive || state_.stop.requested());
    // Silence does not change the answer: the caller gets the same one as when the box is printed.
    if (!asked && mode_.quiet && !worthTellingWhenQuiet(notice, box.buttons, mode_.yes))
        return automaticAnswer(box);
    err_ << box.caption << ": " << box.text;
    if (!asked) {
        Answer answer = automaticAnswer(box);
        // The chosen button is printed after a question, so a log of the run shows how it was
        // answered with nobody there.
        if (box.buttons != Buttons::Ok)
            err_ << " -> " << plainButton(box, answer);
        err_ << '\n' << std::flush;
        return answer;
    }
    return askOnTerminal(box);
}

ConfirmAnswer TerminalUi::askConfirm(const ConfirmQuestion& q)
{
    clearProgress();
    // Under yes a quiet run prints nothing here, as with the questions in notify.
    if (mode_.quiet && mode_.yes)
        return ConfirmAnswer::Yes;
    err_ << captionOf(BoxKind::Confirmation) << ": ";
    if (q.overwrite)
        err_ << texts::format(Id::CliConfirmOverwrite,
                              {displayText(q.pathInJob), sizeText(q.destinationSize), dateText(q.destinationDate),
                               sizeText(q.sourceSize), dateText(q.sourceDate)});
    else
        err_ << texts::format(Id::CliConfirmNewFile,
                              {displayText(q.pathInJob), sizeText(q.sourceSize), dateText(q.sourceDate)});
    // yes is looked at first, so it also holds without a terminal. With neither, the file is
    // skipped rather than copied unasked.
    if (mode_.yes || !mode_.interactive) {
        err_ << " -> " << texts::text(mode_.yes ? Id::ConfirmYes : Id::ConfirmSkip) << '\n' << std::flush;
        return mode_.yes ? ConfirmAnswer::Yes : ConfirmAnswer::Skip;
    }
    std::string reply;
    // The end of the input skips this file only; it does not abort the run.
    if (!readReply(Id::CliAskConfirm, {"y", "yes", "a", "all", "n", "no", "q", "quit"}, reply))
        return ConfirmAnswer::Skip;
    if (reply == "y" || reply == "yes")
        return ConfirmAnswer::Yes;
    if (reply == "a" || reply == "all")
        return ConfirmAnswer::YesToAll;
    if (reply == "q" || reply == "quit")
        return ConfirmAnswer::Abort;
    // What remains is "n" or "no", since readReply lets no other word through.
    return ConfirmAnswer::Skip;
}

// The file's name takes what the figures leave of the line, cut at the front so that its
// end and extension stay readable.
std::string TerminalUi::progressLine() const
{
    const std::string total = fileCount(filesCopied_);
    const std::string bytes = readableBytes(bytesCopied_);
    // Between files there is only the walk's count and the totals. One column stays free so that
    // the line does not wrap, and max keeps a width of 0 from wrapping round as an unsigned
    // number.
    if (fileName_.empty())
        return fitColumns(texts::format(Id::CliRunSoFar, {searchText_, total, bytes}),
                          static_cast<std::size_t>(std::max(mode_.columns - 1, 0)));
    std::string speed;
    std::string left;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fileStart_).count();
    // Waiting for a second and a first byte steadies the figures and keeps both divisions below
    // away from zero.
    const bool large = fileSize_ >= kLargeFile && elapsed >= 1000 && fileDone_ > 0;
    if (large) {
        // With 16 of 64 MiB done after 2000 ms this is 8 MiB a second, so the remaining 48 MiB
        // show as "0:06".
        const double perSecond = static_cast<double>(fileDone_) * 1000.0 / static_cast<double>(elapsed);
        speed = readableBytes(static_cast<std::int64_t>(perSecond));
        left = readableDuration(static_cast<std::int64_t>(static_cast<double>(fileSize_ - fileDone_) / perSecond));
    }
    const Id pattern = large ? Id::CliProgressLarge : Id::CliProgress;
    const std::string done = readableBytes(fileDone_);
    const std::string size = readableBytes(fileSize_);
    const std::size_t room = static_cast<std::size_t>(std::max(mode_.columns - 1, 0));
    // Formats the line with an empty name to learn how wide the rest is. With 79 columns of room
    // and 50 of figures, the name gets 29.
    const std::size_t figures = terminalColumns(texts::format(pattern, {"", done, size, total, bytes, speed, left}));
    // The name keeps at least 8 columns even when there is no room for them; the last fitColumns
    // then shortens the whole line.
    const std::string name = fitColumns(fileName_, room > figures + 8 ? room - figures : 8);
    return fitColumns(texts::format(pattern, {name, done, size, total, bytes, speed, left}), room);
}

void TerminalUi::drawProgress(bool force)
{
    if (!mode_.progress)
        return;
    auto now = Clock::now();
    // A line that was cleared is drawn again at once, without waiting for the interval.
    if (!force && progressShown_ && now - lastDraw_ < kRedrawInterval)
        return;
    lastDraw_ = now;
    // Goes back to the start of the row and erases to its end, so a shorter line leaves no remains
    // of a longer one.
    err_ << "\r\033[K" << progressLine() << std::flush;
    progressShown_ = true;
}

void TerminalUi::clearProgress()
{
    // The flag is set only in drawProgress, past its mode test, so without progress no escape
    // sequence reaches the error stream.
    if (!progressShown_)
        return;
    err_ << "\r\033[K" << std::flush;
    progressShown_ = false;
}

void TerminalUi::showSummary(Clock::duration elapsed, const RunNumbers& numbers)
{
    clearProgress();
    if (!mode_.progress)
        return;
    const std::string files = fileCount(filesCopied_);
    const std::string bytes = readableBytes(bytesCopied_);
    // Despite its name this gathers the optional parts of the line, each added only when its count
    // is above zero: newer destinations, failures, files up to date, files skipped and versions
    // kept.
    std::string failures = newerDestinations_ > 0
        ? texts::format(Id::CliSummaryNewerDestinations, {std::to_string(newerDestinations_)})
        : std::string();
    if (failures_ > 0)
        failures += texts::format(Id::CliSummaryFailures, {std::to_string(failures_)});
    if (numbers.upToDate > 0)
        failures += texts::format(Id::CliSummaryUpToDate, {std::to_string(numbers.upToDate)});
    if (numbers.skipped > 0)
        failures += texts::format(Id::CliSummarySkipped, {std::to_string(numbers.skipped)});
    if (numbers.keptVersions > 0)
        failures += texts::format(Id::CliSummaryKept, {std::to_string(numbers.keptVersions)});
    const std::string time = readableDuration(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    // A dry run's pattern takes no time, so its arguments differ from those of a real run.
    err_ << (mode_.dryRun ? texts::format(Id::CliSummaryDryRun, {files, bytes, failures})
                          : texts::format(Id::CliSummary, {files, bytes, time, failures}))
         << '\n'
         << std::flush;
}

}  // namespace nimbra::cli
