#pragma once

#include "core/common/FileDate.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nimbra {

enum class Sound { Default, Warning, Question };

enum class BoxKind {
    Warning,        // "警告"
    Error,          // "エラー"
    Information,    // "情報"
    Confirmation,   // "確認"
    PlatformError,  // the program's title as caption, error icon
};

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

std::string captionOf(BoxKind kind);
// "はい(&Y)", "いいえ(&N)", "キャンセル", "OK" in the chosen language.
std::string buttonText(Answer answer);

// What the copy confirmation shows: the overwrite form when the destination exists,
// else the new-file form.
struct ConfirmQuestion {
    bool overwrite = false;
    std::string fileName;  // name part of the source path
    std::string sourcePath;
    std::string destinationPath;
    std::int64_t sourceSize = 0;
    FileDate sourceDate;
    std::int64_t destinationSize = 0;
    FileDate destinationDate;
};

// The four buttons of the confirmation; Skip also stands for Escape and the close box.
enum class ConfirmAnswer { Yes, YesToAll, Skip, Abort };

// What the walk decided for one file. In a dry run, Copied means "would be copied".
enum class FileDecision {
    Copied,
    UpToDate,  // the destination's file is as new
    Filtered,  // a new file not wanted, or the date or the extension filter passed over it
    Declined,  // the confirmation was answered "no"
    Failed,    // it could not be read or put in place
};

// The main window's status bar, left to right.
enum class StatusPanel { SearchCount = 0, FileName = 1, FileSize = 2, CopyCount = 3 };
constexpr int kStatusPanelCount = 4;

// Everything a copy run needs from the front end that shows it.
class UiPort {
public:
    virtual ~UiPort() = default;

    virtual void setStatusText(StatusPanel panel, const std::string& text) = 0;
    // The gauge shows the percent clamped to 0..100; repaintNow asks for an immediate paint.
    virtual void setGauge(int percent, bool repaintNow) = 0;
    // Lets the window react during long work (and the stop button set AbortRequested).
    virtual void processEvents() = 0;
    virtual void playSound(Sound sound) = 0;
    virtual Answer showMessage(BoxKind kind, const std::string& text, Buttons buttons) = 0;
    virtual ConfirmAnswer askConfirm(const ConfirmQuestion& question) = 0;

    // The job lock: toolbar, options dialog and start command unavailable while locked.
    virtual void setJobLock(bool locked) = 0;
    virtual void clearLog() = 0;
    virtual void appendLogWindow(const std::string& line) = 0;

    // A problem the run goes on after (a folder it could not read). It is in the log
    // already; a front end without a log window shows it too.
    virtual void reportProblem(const std::string& text) { (void)text; }

    // Runs a blocking task (a flush to the medium) while the window keeps answering.
    virtual bool waitFor(const std::function<bool()>& task) { return task(); }

    // Facts for a front end that draws its own progress and summary; the window has its
    // status panels and gauge instead.
    virtual void fileStarted(const std::string& name, std::int64_t size) { (void)name, (void)size; }
    virtual void fileProgress(std::int64_t bytesDone) { (void)bytesDone; }
    // A file the walk decided on, with its line in the log's form. `logged`: the same line
    // goes to the log next. Files found up to date are told only to a front end that
    // lists every decision.
    virtual void fileDecided(FileDecision decision, std::int64_t size, const std::string& line, bool logged)
    {
        (void)decision, (void)size, (void)line, (void)logged;
    }
    virtual bool listsEveryDecision() const { return false; }
};

}  // namespace nimbra
