#include "cli/TerminalUi.h"

#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "os/Terminal.h"

#include <algorithm>
#include <ostream>

namespace nimbra::cli {
namespace {

// "はい(&Y)" reads "はい" on a terminal.
std::string plainButton(Answer answer)
{
    std::string text = buttonText(answer);
    if (auto at = text.find("(&"); at != std::string::npos)
        text.resize(at);
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

TerminalUi::TerminalUi(RunState& state, Mode mode, std::ostream& out, std::ostream& err, LineReader readLine)
    : state_(state), mode_(mode), out_(out), err_(err), readLine_(std::move(readLine))
{
}

void TerminalUi::setStatusText(int panel, const std::string& text)
{
    panels_[panel] = text;
    drawProgress(false);
}

void TerminalUi::setGauge(int percent, bool)
{
    percent_ = std::clamp(percent, 0, 100);
    drawProgress(false);
}

void TerminalUi::processEvents()
{
    if (os::interruptCount() > 0)
        state_.abortRequested = true;
}

void TerminalUi::appendLogWindow(const std::string& line)
{
    clearProgress();
    out_ << line << '\n';
    if (mode_.progress)
        out_.flush();  // keeps the lines ahead of the progress line on a shared terminal
}

void TerminalUi::reportProblem(const std::string& text)
{
    clearProgress();
    err_ << "nimbra-cli: " << text << '\n' << std::flush;
}

void TerminalUi::setJobLock(bool locked)
{
    // Each job starts by clearing AbortRequested; a Ctrl-C pressed before must still count.
    if (locked)
        processEvents();
}

Answer TerminalUi::automaticAnswer(Buttons buttons) const
{
    // After Ctrl-C every question is declined, so the run ends as soon as it can.
    const bool accept = mode_.yes && !state_.abortRequested;
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return accept ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNo: return accept ? Answer::Yes : Answer::No;
    }
    return Answer::Cancel;
}

Answer TerminalUi::askOnTerminal(Buttons buttons)
{
    const bool okCancel = buttons == Buttons::OkCancel;
    err_ << (okCancel ? " [OK/キャンセル: o/c] " : " [はい/いいえ: y/n] ") << std::flush;
    std::string reply;
    if (!readLine_(reply))
        return okCancel ? Answer::Cancel : Answer::No;
    reply = lower(reply);
    bool accepted = reply == "y" || reply == "yes" || reply == "o" || reply == "ok" || reply == "はい";
    if (okCancel)
        return accepted ? Answer::Ok : Answer::Cancel;
    return accepted ? Answer::Yes : Answer::No;
}

Answer TerminalUi::showMessage(BoxKind kind, const std::string& text, Buttons buttons)
{
    clearProgress();
    processEvents();
    err_ << captionOf(kind) << ": " << text;
    if (buttons == Buttons::Ok || mode_.yes || !mode_.interactive || state_.abortRequested) {
        Answer answer = automaticAnswer(buttons);
        if (buttons != Buttons::Ok)
            err_ << " -> " << plainButton(answer);
        err_ << '\n' << std::flush;
        return answer;
    }
    return askOnTerminal(buttons);
}

ConfirmAnswer TerminalUi::askConfirm(const ConfirmQuestion& q)
{
    clearProgress();
    if (q.overwrite)
        err_ << "確認: コピー先には既に'" << displayText(q.fileName) << "'ファイルが存在します。\n"
             << "  現在のﾌｧｲﾙ: サイズ:" << sizeText(q.destinationSize) << "Bytes 更新日時: "
             << dateText(q.destinationDate) << "\n"
             << "  新しいﾌｧｲﾙ: サイズ:" << sizeText(q.sourceSize) << "Bytes 更新日時: " << dateText(q.sourceDate)
             << "\n  上書きしますか?";
    else
        err_ << "確認: ファイル'" << displayText(q.fileName) << "'をコピーします。 サイズ:" << sizeText(q.sourceSize)
             << "Bytes 更新日時: " << dateText(q.sourceDate) << " よろしいですか?";
    if (mode_.yes || !mode_.interactive) {
        ConfirmAnswer answer = mode_.yes ? ConfirmAnswer::Yes : ConfirmAnswer::Skip;
        err_ << (mode_.yes ? " -> はい\n" : " -> このファイルはキャンセル\n") << std::flush;
        return answer;
    }
    err_ << " [y=はい a=すべてはい n=このファイルはキャンセル q=ｺﾋﾟｰ処理の中止] " << std::flush;
    std::string reply;
    if (!readLine_(reply))
        return ConfirmAnswer::Skip;
    reply = lower(reply);
    if (reply == "y" || reply == "yes")
        return ConfirmAnswer::Yes;
    if (reply == "a" || reply == "all")
        return ConfirmAnswer::YesToAll;
    if (reply == "q" || reply == "quit")
        return ConfirmAnswer::Abort;
    return ConfirmAnswer::Skip;
}

void TerminalUi::drawProgress(bool force)
{
    if (!mode_.progress)
        return;
    auto now = std::chrono::steady_clock::now();
    if (!force && progressShown_ && now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    std::string name = panels_[1];
    if (name.size() > 40)
        name = "…" + name.substr(name.size() - 39);
    err_ << "\r\033[K" << panels_[0] << "  " << panels_[3] << "  " << name << "  " << percent_ << "%" << std::flush;
    progressShown_ = true;
}

void TerminalUi::clearProgress()
{
    if (!progressShown_)
        return;
    err_ << "\r\033[K" << std::flush;
    progressShown_ = false;
}

}  // namespace nimbra::cli
