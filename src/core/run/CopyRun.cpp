#include "core/run/CopyRun.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/engine/CopyEngine.h"
#include "core/run/Session.h"
#include "core/script/Script.h"
#include "core/texts/Texts.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <optional>

namespace nimbra {
namespace {

using texts::Id;

// One run from its start to its end; it releases what it holds on every way out.
class Run {
public:
    Run(Session& session, UiPort& ui, CopyLog& log, bool dryRun)
        : settings_(session.settings()), state_(session.state()), fs_(session.fileSystem()), clock_(session.clock()),
          ui_(ui), log_(log), dryRun_(dryRun)
    {
    }

    RunOutcome execute()
    {
        try {
            return jobs();
        } catch (const PlatformError& error) {
            endOnError();
            ui_.showMessage(BoxKind::PlatformError, errorBoxText(error.what()), Buttons::Ok);
            return RunOutcome::Error;
        }
    }

private:
    RunOutcome jobs()
    {
        ui_.clearLog();
        state_.runMode = RunMode::Interactive;
        state_.copyCount = 0;
        state_.searchCount = 0;
        const bool scriptMode = settings_.on(Switch::ScriptFileLoad);
        if (scriptMode) {
            const std::string& path = settings_.text(TextField::ScriptFileName);
            if (path.empty() || fs_.status(path).kind != os::EntryKind::File) {
                ui_.playSound(Sound::Warning);
                ui_.showMessage(BoxKind::Error, texts::format(Id::ScriptFileMissing, {path}), Buttons::Ok);
                return RunOutcome::Refused;
            }
            script_ = ScriptReader::open(fs_, path);
        }
        int jobCount = 0;
        for (;;) {
            if (scriptMode ? nextScriptJob(*script_, settings_, state_, ui_, clock_) == ScriptStep::End : jobCount > 0)
                break;
            if (auto end = job(jobCount))
                return *end;
            ++jobCount;
        }
        if (state_.runMode == RunMode::Interactive) {
            ui_.playSound(Sound::Default);
            ui_.showMessage(BoxKind::Information, endMessage(), Buttons::Ok);
        }
        return walkFailed_ || unlistedFolders_ > 0 ? RunOutcome::CompletedWithFailures : RunOutcome::Completed;
    }

    // A run that met failures never ends as if all went well, nor as if there was nothing to do.
    // A dry run says so, so that its end is never read as a finished copy.
    std::string endMessage() const
    {
        const std::string& done = texts::text(unlistedFolders_ > 0       ? Id::EndWithUnreadFolders
                                                  : walkFailed_          ? Id::EndWithErrors
                                                  : state_.copyCount > 0 ? Id::EndDone
                                                                         : Id::EndNothingToCopy);
        return dryRun_ ? done + " " + texts::text(Id::DryRunMark) : done;
    }

    RunOutcome warn(Id text)
    {
        ui_.playSound(Sound::Warning);
        ui_.showMessage(BoxKind::Warning, texts::text(text), Buttons::Ok);
        return RunOutcome::Refused;
    }

    bool isFolder(const std::string& path) { return fs_.status(path).kind == os::EntryKind::Folder; }

    // "~" in a typed folder is the home folder; the box and the history then show the real path.
    void expandHome(TextField field)
    {
        const std::string& typed = settings_.text(field);
        std::string expanded = expandHomeFolder(typed, fs_.separator(), os::homeFolder());
        if (expanded != typed)
            settings_.setText(field, expanded);
    }

    // The folder-pair checks and the start question; a value ends the run.
    std::optional<RunOutcome> checkJob(int jobCount)
    {
        expandHome(TextField::SourceFolder);
        expandHome(TextField::DestFolder);
        if (settings_.text(TextField::SourceFolder).empty())
            return warn(Id::SourceNotGiven);
        if (!isFolder(settings_.text(TextField::SourceFolder)))
            return warn(Id::SourceMissing);
        const std::string& destination = settings_.text(TextField::DestFolder);
        if (destination.empty())
            return warn(Id::DestinationNotGiven);
        if (!isFolder(destination)) {
            if (!settings_.on(Switch::NewFileCopy))
                return warn(Id::DestinationMissing);
            if (ui_.showMessage(BoxKind::Confirmation, texts::text(Id::DestinationCreateQuestion), Buttons::YesNo)
                != Answer::Yes)
                return RunOutcome::Cancelled;
            if (!dryRun_ && !fs_.makeFolder(destination)) {
                ui_.showMessage(BoxKind::Warning, texts::text(Id::FolderNotCreated), Buttons::Ok);
                return RunOutcome::Refused;
            }
        }
        if (lowerCase(settings_.text(TextField::SourceFolder)) == lowerCase(settings_.text(TextField::DestFolder)))
            return warn(Id::SameFolders);
        if (state_.runMode == RunMode::Interactive && jobCount == 0) {
            ui_.playSound(Sound::Default);
            if (ui_.showMessage(BoxKind::Confirmation, texts::text(Id::StartQuestion), Buttons::OkCancel) != Answer::Ok)
                return RunOutcome::Cancelled;
        }
        return std::nullopt;
    }

    std::optional<RunOutcome> job(int jobCount)
    {
        if (auto refused = checkJob(jobCount))
            return refused;
        lock();
        const char sep = fs_.separator();
        settings_.setText(TextField::SourceFolder, withTrailing(settings_.text(TextField::SourceFolder), sep));
        settings_.setText(TextField::DestFolder, withTrailing(settings_.text(TextField::DestFolder), sep));
        const std::string source = settings_.text(TextField::SourceFolder);
        const std::string destination = settings_.text(TextField::DestFolder);

        const bool logToFile = settings_.on(Switch::LogFileCreate) && !dryRun_;
        if (logToFile)
            log_.openCopyLog();
        // The run owns the job's engine, so that an error anywhere in the job still finds
        // what the engine wrote and makes it durable.
        CopyEngine& engine = engine_.emplace(
            settings_, state_, fs_, clock_, ui_,
            EngineHooks{nullptr, nullptr, [this](const std::string& line) { log_.appendLogLine(line); }});
        engine.setDryRun(dryRun_);
        if (stopsWalk(engine.searchFolder(source, destination)) && !state_.abortRequested)
            walkFailed_ = true;
        unlistedFolders_ += engine.unlistedFolders();
        if (logToFile)
            log_.closeCopyLog();
        finishEngine();
        unlock();
        pushFolderHistory(settings_);
        if (state_.abortRequested) {
            ui_.playSound(Sound::Question);
            ui_.showMessage(BoxKind::Information, texts::text(Id::RunAborted), Buttons::Ok);
            return RunOutcome::Aborted;
        }
        return std::nullopt;
    }

    // "Done" must mean the data is on the medium, so a failed flush counts as a failed write.
    void finishEngine()
    {
        const bool durable = ui_.waitFor([this] { return engine_->finishDurably(); });
        const int error = fs_.lastError();
        engine_.reset();
        if (durable)
            return;
        walkFailed_ = true;
        ui_.playSound(Sound::Warning);
        ui_.showMessage(BoxKind::Error, writeFailureText(settings_.text(TextField::DestFolder), error), Buttons::Ok);
    }

    void lock()
    {
        state_.abortRequested = false;
        settings_.setEnabled(Control::StopButton, true);
        ui_.setJobLock(true);
        locked_ = true;
    }

    void unlock()
    {
        ui_.setJobLock(false);
        locked_ = false;
    }

    void endOnError()
    {
        // Files put in place before the error are made durable all the same.
        if (engine_)
            ui_.waitFor([this] { return engine_->finishDurably(); });
        engine_.reset();
        if (log_.isOpen()) {
            try {
                log_.closeCopyLog();
            } catch (const PlatformError&) {
                // the error being reported already ends the run
            }
        }
        if (locked_)
            unlock();
    }

    CopySettings& settings_;
    RunState& state_;
    os::FileSystem& fs_;
    os::Clock& clock_;
    UiPort& ui_;
    CopyLog& log_;
    const bool dryRun_;
    std::optional<ScriptReader> script_;
    std::optional<CopyEngine> engine_;
    bool locked_ = false;
    bool walkFailed_ = false;
    int unlistedFolders_ = 0;
};

void pushHistory(CopySettings& settings, History history, TextField box)
{
    const std::string& text = settings.text(box);
    const auto& items = settings.history(history);
    if (text == (items.empty() ? std::string() : items.front()))
        return;
    std::vector<std::string> updated;
    updated.reserve(items.size() + 1);
    updated.push_back(text);
    updated.insert(updated.end(), items.begin(), items.end());
    settings.setHistory(history, std::move(updated));
}

}  // namespace

CopyRun::CopyRun(Session& session, UiPort& ui)
    : session_(session), ui_(ui),
      log_(session.settings(), session.fileSystem(), session.clock(), ui, session.logFolder())
{
}

RunOutcome CopyRun::start() { return Run(session_, ui_, log_, dryRun_).execute(); }

void CopyRun::requestStop() { session_.state().abortRequested = true; }

void pushFolderHistory(CopySettings& settings)
{
    pushHistory(settings, History::Source, TextField::SourceFolder);
    pushHistory(settings, History::Destination, TextField::DestFolder);
}

}  // namespace nimbra
