#include "core/run/CopyRun.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/common/Worker.h"
#include "core/engine/ConfirmCopy.h"
#include "core/engine/CopyEngine.h"
#include "core/run/Session.h"
#include "core/script/Script.h"
#include "core/settings/DestinationRecords.h"
#include "core/texts/Texts.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbra {
namespace {

using texts::Id;

// One run from its start to its end; it releases what it holds on every way out.
class Run {
public:
    Run(Session& session, UiPort& ui, CopyLog& log, PendingCheckpoints& checkpoints, bool dryRun,
        NewDestinationRule newDestinationRule)
        : settings_(session.settings()), state_(session.state()), fs_(session.fileSystem()), clock_(session.clock()),
          worker_(session.worker()), records_(session.destinationRecords()), ui_(ui), log_(log),
          checkpoints_(checkpoints), dryRun_(dryRun), newDestinationRule_(newDestinationRule),
          versionsRun_(versionsRunName(clock_.now(), clock_))
    {
        // Whoever else sets the box after "yes to all" (the person, a job line) decides it.
        settingsTicket_ = settings_.subscribe([this](const SettingsChange& change) {
            if (change.kind == SettingsChange::Kind::Switch && change.index == static_cast<int>(Switch::CopyCheck))
                pausedQuestions_.reset();
        });
    }
    ~Run() { settings_.unsubscribe(settingsTicket_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    RunOutcome execute()
    {
        RunOutcome outcome;
        try {
            outcome = jobs();
        } catch (const PlatformError& error) {
            endOnError();
            ui_.notify({Id::PlatformFailure, {errorBoxText(error.what())}});
            outcome = RunOutcome::Error;
        }
        resumeQuestions();
        return outcome;
    }

    RunNumbers numbers() const
    {
        RunNumbers all = numbers_;
        all.copied = state_.copyCount;
        all.failed = failedFiles_;
        return all;
    }

private:
    RunOutcome jobs()
    {
        ui_.clearLog();
        state_.runMode = RunMode::Interactive;
        state_.copyCount = 0;
        state_.searchCount = 0;
        state_.foundCount = 0;
        const bool scriptMode = settings_.on(Switch::ScriptFileLoad);
        if (scriptMode) {
            const std::string& path = settings_.text(TextField::ScriptFileName);
            if (path.empty() || entryKind(path) != os::EntryKind::File) {
                ui_.notify({Id::ScriptFileMissing, {path}});
                return RunOutcome::Refused;
            }
            script_ = ScriptReader::open(fs_, path);
        }
        const PauseLines pauses = dryRun_ ? PauseLines::PassOver : PauseLines::Wait;
        int jobCount = 0;
        for (;;) {
            if (scriptMode ? nextScriptJob(*script_, settings_, state_, ui_, clock_, pauses) == ScriptStep::End
                           : jobCount > 0)
                break;
            // A job line's CopyCheck is what it says, even when it changed nothing.
            if (scriptMode)
                pausedQuestions_.reset();
            if (auto end = job(jobCount))
                return *end;
            ++jobCount;
        }
        if (state_.runMode == RunMode::Interactive)
            ui_.runEnded(endNotice(), numbers());
        return walkFailed_ || unlistedFolders_ > 0 || failedFiles_ > 0 ? RunOutcome::CompletedWithFailures
                                                                       : RunOutcome::Completed;
    }

    // A run that met failures never ends as if all went well, nor as if there was nothing to do.
    // A dry run says so, so that its end is never read as a finished copy.
    Notice endNotice() const
    {
        if (failedFiles_ > 0 && unlistedFolders_ == 0) {
            const Notice failed = failedFiles_ == unverifiedFiles_ ? unverifiedNotice()
                : failedFiles_ == 1                                ? Notice{Id::EndWithOneFailedFile}
                                    : Notice{Id::EndWithFailedFiles, {std::to_string(failedFiles_)}};
            if (dryRun_)
                return {Id::DryRunEnd, {texts::noticeText(failed), texts::text(Id::DryRunMark)}};
            return failed;
        }
        const Id done = unlistedFolders_ > 0 ? Id::EndWithUnreadFolders
            : walkFailed_                    ? Id::EndWithErrors
            : state_.copyCount > 0           ? Id::EndDone
                                             : Id::EndNothingToCopy;
        if (dryRun_)
            return {Id::DryRunEnd, {texts::text(done), texts::text(Id::DryRunMark)}};
        return {done};
    }

    // Only copies that read back otherwise failed: the end names them as such.
    Notice unverifiedNotice() const
    {
        const std::string first = displayText(firstUnverified_);
        if (unverifiedFiles_ == 1)
            return {Id::EndWithOneUnverifiedFile, {first}};
        return {Id::EndWithUnverifiedFiles, {std::to_string(unverifiedFiles_), first}};
    }

    RunOutcome warn(Id text)
    {
        ui_.notify({text});
        return RunOutcome::Refused;
    }

    // What stands at a path the person gave; the messages name the path, not the reason.
    os::EntryKind entryKind(const std::string& path)
    {
        std::error_code ignored;
        return fs_.status(path, ignored).kind;
    }

    bool isFolder(const std::string& path) { return entryKind(path) == os::EntryKind::Folder; }

    // A dry run asks nothing, so that it lists the same unattended as at a terminal: it
    // goes on as if each question were answered to go on, which it can as it writes nothing.
    Answer ask(const Notice& question)
    {
        if (!dryRun_)
            return ui_.notify(question);
        return texts::boxOf(question).accepted();
    }

    // One folder however it is written: another case where names ignore case, a trailing
    // separator, a link, another mount of it.
    bool isSameFolder(const std::string& first, const std::string& second)
    {
        std::error_code ignored;
        const os::FileStatus a = fs_.status(first, ignored);
        const os::FileStatus b = fs_.status(second, ignored);
        return a.kind == os::EntryKind::Folder && b.kind == os::EntryKind::Folder && a.id == b.id;
    }

    // "~" in a typed folder is the home folder, and "/" the system's separator; the box and
    // the history then show the real path.
    void expandHome(TextField field)
    {
        const std::string& typed = settings_.text(field);
        std::string expanded = typedFolder(typed, fs_.separator(), os::homeFolder());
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
        // A file where a folder is wanted is a slip of the person's, not a missing folder.
        const os::EntryKind source = entryKind(settings_.text(TextField::SourceFolder));
        if (source != os::EntryKind::Folder)
            return warn(source == os::EntryKind::None ? Id::SourceMissing : Id::SourceNotAFolder);
        const std::string& destination = settings_.text(TextField::DestFolder);
        if (destination.empty())
            return warn(Id::DestinationNotGiven);
        if (const os::EntryKind kind = entryKind(destination);
            kind != os::EntryKind::Folder && kind != os::EntryKind::None)
            return warn(Id::DestinationNotAFolder);
        const std::optional<RememberedDisk> remembered = rememberedDisk(destination);
        const bool existed = isFolder(destination);
        if (!existed) {
            if (!settings_.on(Switch::NewFileCopy))
                return warn(Id::DestinationMissing);
            // A folder that was on a disk now unplugged must not be made again on the disk
            // below its mount point; the question says which disk it was.
            if (remembered && newDestinationRule_ != NewDestinationRule::Accept) {
                if (auto refused = confirmNewPlace(Id::DestinationGoneQuestion, Id::DestinationGoneRefused,
                                                   {displayText(destination), remembered->text()}))
                    return refused;
            } else if (ask({Id::DestinationCreateQuestion}) != Answer::Yes) {
                return RunOutcome::Cancelled;
            }
            // Windows makes no folder whose name ends with a separator, as a script line's does.
            std::string folder = destination;
            while (folder.size() > 1 && folder.back() == fs_.separator())
                folder.pop_back();
            std::error_code ignored;  // the message names no reason
            if (!dryRun_ && !fs_.makeFolder(folder, ignored)) {
                ui_.notify({Id::FolderNotCreated});
                return RunOutcome::Refused;
            }
        }
        if (isSameFolder(settings_.text(TextField::SourceFolder), destination))
            return warn(Id::SameFolders);
        if (existed && remembered) {
            if (const std::optional<RememberedDisk> now = currentDisk(destination); now && now->id != remembered->id) {
                if (auto refused = confirmNewPlace(Id::DestinationMovedQuestion, Id::DestinationMovedRefused,
                                                   {displayText(destination), remembered->text(), now->text()}))
                    return refused;
            }
        }
        if (state_.runMode == RunMode::Interactive && jobCount == 0 && ask({Id::StartQuestion}) != Answer::Ok)
            return RunOutcome::Cancelled;
        return std::nullopt;
    }

    std::string recordKey(const std::string& destination) const
    {
        return destinationRecordKey(destination, fs_.separator());
    }

    // The disk the destination was on when a job last completed there. A dry run neither
    // asks about it nor keeps one, so it has none.
    std::optional<RememberedDisk> rememberedDisk(const std::string& destination)
    {
        if (dryRun_)
            return std::nullopt;
        const std::optional<DestinationRecord> record = records_.find(recordKey(destination));
        return record ? diskOf(*record) : std::nullopt;
    }

    // Nothing when the system cannot tell: a disk that cannot be named is never held
    // against a destination.
    std::optional<RememberedDisk> currentDisk(const std::string& folder)
    {
        std::error_code error;
        const auto opened = fs_.openFolder(folder, error);
        if (!opened)
            return std::nullopt;
        os::Volume volume = opened->volume(error);
        if (error || volume.id.empty())
            return std::nullopt;
        return RememberedDisk{std::move(volume.id), std::move(volume.type)};
    }

    // Nothing when the job may go on to the new place. A job that runs unattended has nobody
    // to ask, so it is refused rather than guessed.
    std::optional<RunOutcome> confirmNewPlace(Id question, Id refusal, std::vector<std::string> arguments)
    {
        if (newDestinationRule_ == NewDestinationRule::Accept)
            return std::nullopt;
        if (newDestinationRule_ == NewDestinationRule::Refuse || state_.runMode != RunMode::Interactive) {
            ui_.notify({refusal, std::move(arguments)});
            return RunOutcome::Refused;
        }
        if (ui_.notify({question, std::move(arguments)}) != Answer::Yes)
            return RunOutcome::Cancelled;
        return std::nullopt;
    }

    // A job that completed tells when and how it went, and which disk its destination is
    // on: the place later jobs are held to. A failure to keep it costs the job nothing, but
    // the person is told, as the next run cannot check.
    void recordCompletion(const std::string& destination, Completion completion)
    {
        if (dryRun_)
            return;
        completion.utcSeconds = clock_.now();
        std::vector<DestinationRecord::Field> fields;
        // A disk the system cannot name leaves the one known before.
        if (const std::optional<RememberedDisk> now = currentDisk(destination))
            fields = diskFields(*now);
        for (DestinationRecord::Field& field : completionFields(completion))
            fields.push_back(std::move(field));
        std::error_code error;
        if (!records_.update(recordKey(destination), fields, error))
            ui_.notify({Id::DestinationNotRemembered, {displayText(records_.path()), ioErrorText(error)}});
    }

    // The job's counts join the run's, for its end.
    void addToRunNumbers(const CopyEngine& engine)
    {
        unlistedFolders_ += engine.unlistedFolders();
        failedFiles_ += engine.failedFiles();
        const std::vector<std::string>& unverified = engine.unverifiedFiles();
        if (firstUnverified_.empty() && !unverified.empty())
            firstUnverified_ = unverified.front();
        unverifiedFiles_ += static_cast<int>(unverified.size());
        const RunNumbers& passed = engine.passedOver();
        numbers_.upToDate += passed.upToDate;
        numbers_.skipped += passed.skipped;
        numbers_.destinationNewer += passed.destinationNewer;
        numbers_.keptVersions += passed.keptVersions;
    }

    // What the job did, as its engine counted it; `copiedBefore` is the run's count of
    // copies when the job began.
    Completion jobCompletion(const CopyEngine& engine, std::int32_t copiedBefore) const
    {
        const RunNumbers& passed = engine.passedOver();
        Completion completion;
        completion.copied = static_cast<std::uint64_t>(state_.copyCount - copiedBefore);
        completion.failed = static_cast<std::uint64_t>(engine.failedFiles());
        completion.versionsKept = static_cast<std::uint64_t>(passed.keptVersions);
        completion.upToDate = static_cast<std::uint64_t>(passed.upToDate);
        completion.withFailures = engine.failedFiles() > 0 || engine.unlistedFolders() > 0 || engine.refusedNames() > 0;
        return completion;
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
            settings_, state_, fs_, clock_, ui_, worker_, checkpoints_,
            EngineHooks{nullptr, confirmationHook(), [this](const std::string& line, const std::string& shown) {
                            log_.appendLogLine(line, shown);
                        }});
        engine.setDryRun(dryRun_);
        const bool keepVersions = settings_.on(Switch::KeepVersions) && !dryRun_;
        if (keepVersions)
            engine.keepVersionsIn(versionsRun_);
        const std::int32_t copiedBefore = state_.copyCount;
        const bool walkStopped = stopsWalk(engine.searchFolder(source, destination)) && !state_.stop.requested();
        if (keepVersions && !state_.stop.requested() && !settings_.text(TextField::VersionDays).empty())
            engine.pruneVersions(strToInt(settings_.text(TextField::VersionDays)));
        // The last checkpoint may find dates the disk did not keep (that goes in the log too),
        // and reads its copies back: the files that fail there count with the job's.
        const std::optional<CheckpointFailure> refused = engine.finishDurably();
        addToRunNumbers(engine);
        Completion completion = jobCompletion(engine, copiedBefore);
        const bool namesRefused = engine.refusedNames() > 0;
        const bool flushRefused = !finishEngine(refused);
        if (walkStopped || namesRefused || flushRefused) {
            walkFailed_ = true;
            completion.withFailures = true;
        }
        if (logToFile)
            log_.closeCopyLog();
        unlock();
        pushFolderHistory(settings_);
        if (state_.stop.requested()) {
            ui_.notify({Id::RunAborted});
            return RunOutcome::Aborted;
        }
        recordCompletion(destination, completion);
        return std::nullopt;
    }

    // "Done" must mean the data is on the medium, so a failed flush counts as a failed write:
    // false then, once it is told.
    bool finishEngine(const std::optional<CheckpointFailure>& refused)
    {
        engine_.reset();
        if (!refused)
            return true;
        ui_.notify(writeFailureNotice(refused->destination, refused->error));
        return false;
    }

    // The engine only reads the settings; "yes to all" changes them here, for the rest of the run.
    std::function<bool(const ConfirmQuestion&)> confirmationHook()
    {
        return [this](const ConfirmQuestion& question) {
            return confirmCopy(settings_, state_, ui_, question, [this] {
                const PausedQuestions paused{settings_.enabled(Control::OWCheck)};
                stopAskingBeforeCopies(settings_);
                pausedQuestions_ = paused;
            });
        };
    }

    // "Yes to all" answers for one run: a box left unticked would be saved at exit and
    // every later run would copy without asking.
    void resumeQuestions()
    {
        if (!pausedQuestions_)
            return;
        const PausedQuestions paused = *pausedQuestions_;
        pausedQuestions_.reset();
        settings_.set(Switch::CopyCheck, true);
        // The box's handler enables the overwrite box, which the script lock-out may have disabled.
        settings_.setEnabled(Control::OWCheck, paused.overwriteBoxEnabled);
    }

    void lock()
    {
        state_.stop.clear();
        settings_.setEnabled(Control::StopButton, true);
        ui_.setJobLock(true);
        locked_ = true;
    }

    void unlock()
    {
        // Stop stays available only while there is a job to stop.
        settings_.setEnabled(Control::StopButton, false);
        ui_.setJobLock(false);
        locked_ = false;
    }

    void endOnError()
    {
        // Files put in place before the error are made durable all the same; a refusal
        // goes untold, as the error being reported already ends the run.
        if (engine_)
            engine_->finishDurably();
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
    Worker& worker_;
    DestinationRecords& records_;
    UiPort& ui_;
    CopyLog& log_;
    PendingCheckpoints& checkpoints_;
    const bool dryRun_;
    const NewDestinationRule newDestinationRule_;
    // The folder of this run in each job's versions folder, named by the run's start.
    const std::string versionsRun_;
    std::optional<ScriptReader> script_;
    std::optional<CopyEngine> engine_;
    bool locked_ = false;
    // While "yes to all" has the questions off: what to give back when the run ends.
    struct PausedQuestions {
        bool overwriteBoxEnabled;
    };
    std::optional<PausedQuestions> pausedQuestions_;
    int settingsTicket_ = 0;
    bool walkFailed_ = false;
    int unlistedFolders_ = 0;
    int failedFiles_ = 0;
    // Copies that did not read back as their sources, counted among the failed files.
    int unverifiedFiles_ = 0;
    std::string firstUnverified_;
    RunNumbers numbers_;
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
      log_(session.settings(), session.fileSystem(), session.clock(), ui, session.logFolder()),
      checkpoints_(session.worker())
{
}

CopyRun::~CopyRun() { finishBackgroundWork(); }

RunOutcome CopyRun::start()
{
    // A copy of this run could otherwise be dated by an earlier checkpoint before its data
    // is on the medium. A stop (or a close of the window) given during that wait is this
    // run's, and ends it before it asks or copies anything.
    session_.state().stop.clear();
    finishBackgroundWork();
    if (session_.state().stop.requested())
        return RunOutcome::Aborted;
    numbers_ = {};
    Run run(session_, ui_, log_, checkpoints_, dryRun_, newDestinationRule_);
    const RunOutcome outcome = run.execute();
    numbers_ = run.numbers();
    return outcome;
}

void CopyRun::requestStop() { session_.state().stop.request(); }

void CopyRun::finishBackgroundWork()
{
    if (const std::optional<CheckpointFailure> refused = checkpoints_.wait(ui_))
        ui_.notify(writeFailureNotice(refused->destination, refused->error));
}

int exitStatusOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return 0;
    case RunOutcome::CompletedWithFailures: return 1;
    case RunOutcome::Refused:
    case RunOutcome::Error: return 2;
    case RunOutcome::Aborted:
    case RunOutcome::Cancelled: return 3;
    }
    return 2;
}

void pushFolderHistory(CopySettings& settings)
{
    pushHistory(settings, History::Source, TextField::SourceFolder);
    pushHistory(settings, History::Destination, TextField::DestFolder);
}

}  // namespace nimbra
