/*
 * Runs the copy engine from start() to its closing box, on real temporary folders, and compares
 * what it left behind. A test writes source and destination files, changes the settings, plants
 * faults or callbacks, calls start(), and then checks the outcome, the recorded boxes, sounds and
 * log lines, the files and the destination records. The fixture's settings, recorder and faults
 * keep their values from one start() to the next within a test, so a later run needs them set back
 * first. Where background threads matter, gates hold them, and must be opened before anything
 * waits for that work.
 */
#include "support/FolderPairTest.h"

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"
#include "core/common/StagedFile.h"
#include "core/run/CopyRun.h"
#include "core/settings/DestinationRecords.h"
#include "os/Errors.h"
#include "support/FaultyFileSystem.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbra::test {
namespace {

// Keeps the first thread that comes to it waiting until it is opened, as a busy disk
// does; later ones pass. It waits ten seconds at most, so that a run that wrongly waits
// for it still ends.
class Gate {
public:
    // True for the thread that was held; `arrived` runs once it counts as held.
    bool pass(const std::function<void()>& arrived = nullptr)
    {
        // The lock is kept while `arrived` runs, so that callback must not call open() or
        // holding() on the same gate: it would wait for itself.
        std::unique_lock lock(mutex_);
        if (heldOnce_)
            return false;
        // Set before waiting, so a second thread that arrives while the first is still held passes
        // at once instead of queueing behind it.
        heldOnce_ = true;
        ++waiting_;
        if (arrived)
            arrived();
        // Waiting releases the mutex, which lets open() and holding() be called meanwhile. The
        // condition is tested before the first sleep, so a gate opened before the thread came does
        // not hold it, and a spurious wake-up does not let it through.
        opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        --waiting_;
        // True also when the ten seconds ran out or the gate was already open: it says that this
        // was the first thread, not that it had to wait. A fault that returns this value therefore
        // fails exactly the first call.
        return true;
    }
    void open()
    {
        {
            // Changed under the mutex, so that a thread between testing the condition and falling
            // asleep cannot miss the change and sleep on to the time limit.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notified after the lock is released, so that the woken thread does not run straight into
        // a mutex still held here.
        opened_.notify_all();
    }
    // True while the first thread is still inside the wait. It turns false when that thread goes
    // on, whether open() or the time limit let it, so a true answer after start() returned shows
    // that the run did not wait for that thread.
    bool holding()
    {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // Either 0 or 1, since heldOnce_ lets one thread get as far as the increment.
    int waiting_ = 0;
    // Not set back by open(): a gate serves for one hold, and a test that repeats its steps makes
    // new gates for each pass.
    bool heldOnce_ = false;
    // Stays true once set, so it does not matter whether open() comes before or after the thread
    // that would be held.
    bool open_ = false;
};

// The fixture for whole runs: one CopyRun over the inherited session and recorder, with the folder
// pair already filled in, so that a test states just what differs from a plain copy.
class RunTest : public FolderPairTest {
protected:
    // The inherited session and recorder exist before `run` is built on them, and `run` is
    // destroyed before they are.
    RunTest() : run(session, ui)
    {
        // Both folders are given without a trailing separator, while `src` and `dst` carry one.
        // Tests that compare the settings with `src` afterwards thereby check that the run rewrote
        // the text.
        settings.setText(TextField::SourceFolder, nativeText(tmp.path() / "src"));
        settings.setText(TextField::DestFolder, nativeText(tmp.path() / "dst"));
    }

    RunOutcome start() { return run.start(); }

    // "sound kind: text" lines of what the run showed, in order.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> lines;
        // Events such as "clear log", "lock", "unlock" and "copied 1" have neither mark and drop
        // out, which leaves sounds and boxes in the order they came.
        for (auto& e : ui.events)
            if (e.rfind("sound", 0) == 0 || e.find(": ") != std::string::npos)
                lines.push_back(e);
        return lines;
    }

    // A member and not a local of start(), because several tests call start() repeatedly and look
    // at what one run leaves for the next: a pending checkpoint, a stop request, the dry-run
    // setting.
    CopyRun run;
};

// One reason for a run to end before its job: how to bring it about, what the person answers, and
// exactly what is then shown.
struct RefusalCase {
    const char* name;
    // Called after the fixture filled in a valid pair and the source got a file, so each case has
    // to spoil one thing only.
    std::function<void(CopySettings&, const TempDir&)> arrange;
    // Given to the boxes in the order they appear; left empty where the run should end without
    // needing an answer.
    std::vector<Answer> answers;
    RunOutcome outcome;
    // Compared as a whole with shown(), so a box or sound too many fails the case as much as a
    // missing one.
    std::vector<std::string> shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// RunTest already brings in ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class RunRefusalTest : public RunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RunRefusalTest, EndsBeforeTheJobWithItsBox)
{
    const RefusalCase& c = GetParam();
    // With a file to copy in place, the ending has to come from the arranged obstacle and not from
    // an empty source.
    writeFile(tmp.path() / "src/a.txt", "a");
    c.arrange(settings, tmp);
    ui.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(start(), c.outcome);
    std::vector<std::string> expected;
    // The mark is six characters long, hence the 6 in the replacement, and its "/" becomes the
    // platform's separator so that the same table serves on every system. The first mark in a line
    // is replaced, which is enough for this table.
    for (std::string line : c.shown) {
        // "{tmp}/": the temporary folder and the separator after it.
        if (auto at = line.find("{tmp}/"); at != std::string::npos)
            line.replace(at, 6, nativeText(tmp.path()) + kSeparator);
        expected.push_back(line);
    }
    EXPECT_EQ(shown(), expected);
    // No case here may leave the window locked.
    EXPECT_FALSE(ui.jobLocked);
    // The pair goes into the history with a job that was begun, so a refused or cancelled start
    // must not put a mistyped folder there.
    EXPECT_TRUE(settings.history(History::Source).empty());
    // The window's log is cleared before the checks, so even a refusal does not leave the lines of
    // an earlier run standing.
    EXPECT_EQ(ui.events.front(), "clear log");
}

// Refusals come with a warning sound, except where the folder could not be made: that box follows
// a question just answered, and neither of the two makes a sound. The start question comes after
// the folder checks, so it is missing from the cases in which a folder is refused.
INSTANTIATE_TEST_SUITE_P(
    Checks, RunRefusalTest,
    ::testing::Values(RefusalCase{"SourceEmpty",
                                  [](auto& s, auto&) { s.setText(TextField::SourceFolder, ""); },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "警告: コピーもとフォルダが指定されていません。"}},
                      RefusalCase{"SourceMissing",
                                  [](auto& s, auto& t) { s.setText(TextField::SourceFolder, t.folder("nope")); },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "警告: コピーもとフォルダが存在しません。"}},
                      RefusalCase{"DestinationEmpty",
                                  [](auto& s, auto&) { s.setText(TextField::DestFolder, ""); },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "警告: コピー先フォルダが指定されていません。"}},
                      RefusalCase{"DestinationMissingWithoutNewFiles",
                                  [](auto& s, auto& t) {
                                      // With the copying of new files off, a missing destination
                                      // is refused without the offer to create it that the next
                                      // case gets: a folder just made would hold nothing to
                                      // replace.
                                      s.set(Switch::NewFileCopy, false);
                                      s.setText(TextField::DestFolder, t.folder("new"));
                                  },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "警告: コピー先フォルダが存在しません。"}},
                      RefusalCase{"DestinationNotCreated",
                                  [](auto& s, auto& t) { s.setText(TextField::DestFolder, t.folder("new")); },
                                  {Answer::No},
                                  RunOutcome::Cancelled,
                                  {"確認: コピー先フォルダが存在しません。作成しますか?"}},
                      RefusalCase{"DestinationParentMissing",
                                  [](auto& s, auto& t) { s.setText(TextField::DestFolder, t.folder("new/deeper")); },
                                  {Answer::Yes},
                                  RunOutcome::Refused,
                                  {"確認: コピー先フォルダが存在しません。作成しますか?",
                                   "警告: フォルダが作成できませんでした。"}},
                      RefusalCase{"SameFolderWrittenAnotherWay",
                                  [](auto& s, auto& t) { s.setText(TextField::DestFolder, t.folder("src/.")); },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "警告: コピー元とコピー先フォルダが同じです。"}},
                      RefusalCase{"StartQuestionCancelled",
                                  [](auto&, auto&) {},
                                  {Answer::Cancel},
                                  RunOutcome::Cancelled,
                                  {"sound default", "確認: コピー開始していいですか？"}},
                      RefusalCase{"ScriptFileMissing",
                                  [](auto& s, auto& t) {
                                      // In script mode the script file is what gets checked; the
                                      // valid folder pair of the fixture does not rescue the run.
                                      s.set(Switch::ScriptFileLoad, true);
                                      s.setText(TextField::ScriptFileName, nativeText(t.path() / "none.nbs"));
                                  },
                                  {},
                                  RunOutcome::Refused,
                                  {"sound warning", "エラー: スクリプトファイル[{tmp}/none.nbs]がありません。"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain run from end to end, followed by the same run again with nothing left to do.
TEST_F(RunTest, OneJobCopiesLocksLogsAndRemembersThePair)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/sub/b.txt", "b");
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/sub/b.txt"), "b");
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"sound default", "確認: コピー開始していいですか？", "sound default",
                                        "情報: 処理終了しました。"}));
    // The start question has OK and Cancel, unlike the question about creating a folder, which has
    // Yes and No.
    EXPECT_EQ(ui.boxes[0].buttons, Buttons::OkCancel);
    // The lock is held exactly around the walk.
    auto lockAt = std::find(ui.events.begin(), ui.events.end(), "lock");
    auto unlockAt = std::find(ui.events.begin(), ui.events.end(), "unlock");
    // If no copy had been counted, this would be end(), which is not before the unlock, so the
    // comparison below fails in that case too.
    auto copiedAt = std::find(ui.events.begin(), ui.events.end(), "copied 1");
    EXPECT_TRUE(lockAt < copiedAt && copiedAt < unlockAt);
    EXPECT_FALSE(settings.enabled(Control::StopButton)) << "nothing left to stop";
    // The text typed without its trailing separator has been replaced by the normalised folder,
    // the same form that goes into the history.
    EXPECT_EQ(settings.text(TextField::SourceFolder), src);
    EXPECT_EQ(settings.history(History::Source), std::vector<std::string>{src});
    EXPECT_EQ(settings.history(History::Destination), std::vector<std::string>{dst});
    EXPECT_EQ(ui.logWindow.size(), 2u);
    // LogFileCreate is off here, and a run without a log file does not even make the folder for
    // one.
    EXPECT_FALSE(fs::exists(tmp.path() / "logs"));

    // The same pair again copies nothing, says so, and adds no history entry.
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(ui.boxes.back().text, "コピーするファイルはありませんでした。");
    // Still one entry, because a pair equal to the newest one is not entered again.
    EXPECT_EQ(settings.history(History::Source).size(), 1u);
    // The numbers are those of the latest run and not a sum over both: two files up to date, none
    // copied.
    EXPECT_EQ(numbersText(run.numbers()), "コピー 0、最新 2、スキップ 0、失敗 0");
}

// The end report counts every file by what became of it, across the jobs of a script.
TEST_F(RunTest, NumbersCountEachFileOnceAcrossJobs)
{
    // Each file takes its own way: a.txt is newer than its copy and replaces it, b.doc is kept out
    // by its extension, and n.txt from 2020 meets a destination file from 2024 and is left alone.
    writeFile(tmp.path() / "src/a.txt", "a", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src/b.doc", "b", localTime(2024, 3, 1));
    writeFile(tmp.path() / "src/n.txt", "n", localTime(2020, 1, 1));
    writeFile(tmp.path() / "dst/a.txt", "old", localTime(2020, 1, 1));
    writeFile(tmp.path() / "dst/n.txt", "edited", localTime(2024, 3, 1));
    settings.set(Switch::KeepVersions, true);
    settings.set(Switch::ExtCheck, true);
    // With this switch the extension list names what is copied, so "txt" lets a.txt and n.txt
    // through and b.doc is the one skipped.
    settings.set(Switch::Copied, true);
    settings.setText(extensionField(0), "txt");
    EXPECT_EQ(start(), RunOutcome::Completed);
    // A copy, since the next start() gives run.numbers() new values.
    const RunNumbers first = run.numbers();
    // Copied 1, skipped 1 and newer at the destination 1 account for the three files. The kept
    // version is no fourth outcome: it belongs to the file that was copied.
    EXPECT_EQ(std::vector<std::int64_t>({first.copied, first.upToDate, first.skipped, first.failed,
                                         first.destinationNewer, first.keptVersions}),
              std::vector<std::int64_t>({1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(numbersText(first), "コピー 1、最新 0、スキップ 1、失敗 0、コピー先が新しい 1、旧版の保存 1");
    EXPECT_EQ(start(), RunOutcome::Completed);
    // a.txt, copied a moment ago, now counts as up to date; as nothing is replaced, no version is
    // kept.
    EXPECT_EQ(run.numbers().upToDate, 1);
    EXPECT_EQ(run.numbers().keptVersions, 0);
}

// A trailing separator used to make a folder look like another one and copy onto itself.
TEST_F(RunTest, TrailingSeparatorIsTheSameFolder)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    // The destination gets the source's name with the separator and the source gets it without, so
    // comparing the two texts as typed would find two folders.
    settings.setText(TextField::DestFolder, src);
    settings.setText(TextField::SourceFolder, nativeText(tmp.path() / "src"));
    EXPECT_EQ(start(), RunOutcome::Refused);
    EXPECT_EQ(ui.boxes.back().text, "コピー元とコピー先フォルダが同じです。");
}

// Covers "~" with and without a trailing separator; what is stored afterwards is the full path.
TEST_F(RunTest, TildeFoldersAreTheHomeFolderInTheBoxesAndHistories)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    // Points the home folder at the temporary one until the end of the test, so that "~/src" is
    // the fixture's source and the real home folder is not touched.
    ScopedEnv home(kHomeVariable, nativeText(tmp.path()).c_str());
    settings.setText(TextField::SourceFolder, "~/src");
    settings.setText(TextField::DestFolder, "~/dst/");
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    // The expanded path replaces the "~" in the settings, so the history does not depend on what
    // the home folder is later.
    EXPECT_EQ(settings.text(TextField::SourceFolder), src);
    EXPECT_EQ(settings.history(History::Destination), std::vector<std::string>{dst});
}

TEST_F(RunTest, MissingDestinationIsCreatedOnYes)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    settings.setText(TextField::DestFolder, nativeText(tmp.path() / "new"));
    // No answer is lined up, yet the run goes through: the recorder answers a box without a
    // prepared answer in the way that lets the run go on. Many tests here rely on that.
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "new/a.txt"), "a");
    EXPECT_EQ(ui.boxes[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(ui.sounds.front() == Sound::Default);  // the question itself makes no sound
}

// A stop in the middle of a replacement has to leave the old file whole and no temporary file
// beside it.
TEST_F(RunTest, StopDuringACopyReportsTheAbort)
{
    // One mebibyte is large enough for the run to process events while the copy is under way,
    // which is where the stop below comes in.
    writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'b'));
    writeFile(tmp.path() / "dst/big.bin", "old", localTime(2000, 1, 1));
    ui.onProcessEvents = [&] { run.requestStop(); };
    EXPECT_EQ(start(), RunOutcome::Aborted);
    // The old content survives because the new bytes are gathered under another name and take this
    // one only when complete.
    EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), "old");
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(shown().back(), "情報: コピーを中止しました。");
    // An abort ends with the question sound; a completed run ends with the default one.
    EXPECT_EQ(ui.sounds.back(), Sound::Question);
    EXPECT_EQ(settings.history(History::Source).size(), 1u);  // an aborted job still records its pair
    EXPECT_EQ(ui.logWindow.back(), "Aborted!");
    EXPECT_FALSE(ui.jobLocked);

    // A stop pressed between runs does not carry over into the next one.
    ui.onProcessEvents = nullptr;
    // No run is under way, so start() has to drop this request when it begins. A stop that comes
    // later, while start() waits for the previous checkpoint, does count, as another test here
    // shows.
    run.requestStop();
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), std::string(1 << 20, 'b'));
}

// The disk holds up both a span of the large file, when the stop comes, and the flush of
// the stopped job's checkpoint: the run ends all the same, without any part of the large
// file, and the copy made before it gets its date once the flush is through.
TEST_F(RunTest, StopEndsTheRunWhileTheDiskHoldsUpItsSpanAndItsCheckpoint)
{
    // Kept in a variable because the file is checked twice: two seconds short of this date while
    // the checkpoint is pending, and exactly at it afterwards.
    const std::int64_t dated = localTime(2010, 1, 1);
    writeFile(tmp.path() / "src/a.txt", "a", dated);
    // Eight mebibytes, so that the file is copied in spans on threads other than the run's own;
    // the small file is copied before it.
    writeFile(tmp.path() / "src/big.bin", std::string(8 << 20, 'b'));
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new");
        // The whole destination goes, so each pass starts without the files and dates of the one
        // before; the run then creates the folder again.
        fs::remove_all(tmp.path() / "dst");
        if (replacing)
            writeFile(tmp.path() / "dst/big.bin", "old", localTime(2000, 1, 1));
        const std::vector<std::string> left =
            replacing ? std::vector<std::string>{"a.txt", "big.bin"} : std::vector<std::string>{"a.txt"};
        // New gates for each pass, as a gate holds a thread once. The callbacks below refer to
        // them, so they must be removed, and the threads must be through, before the pass ends.
        Gate span, flush;
        // Taken here because start() runs on this thread. Holding this one would keep the run
        // itself from ending, and the test would prove nothing.
        const auto runThread = std::this_thread::get_id();
        faulty.onSpan = [&] {
            if (std::this_thread::get_id() != runThread)
                span.pass([&] { run.requestStop(); });
        };
        // The false answer means that the flush succeeds: this fault only delays it.
        faulty.faults.failFlush = [&](const std::string&) {
            flush.pass();
            return false;
        };

        EXPECT_EQ(start(), RunOutcome::Aborted);
        // The run returned while a worker was still held, so it cannot have waited for the span to
        // finish, nor for the gate's time limit.
        EXPECT_TRUE(span.holding());
        EXPECT_EQ(ui.boxes.back().text, "コピーを中止しました。");
        std::vector<std::string> names = namesIn(tmp.path() / "dst");
#ifdef _WIN32
        // A staged file keeps its temporary name until the span under way lets go of it.
        std::erase_if(names, [](const std::string& name) { return isTemporaryName(name); });
#endif
        EXPECT_EQ(names, left);
        // Until the flush is through, the copy is dated two seconds before its source. Should the
        // machine fail now, the file looks out of date and the next run copies it again instead of
        // trusting bytes that may not have reached the disk.
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), dated - 2);

        // Both gates open before the call that waits for the background work; the other way round
        // it would sit until the gates' time limit.
        span.open();
        flush.open();
        run.finishBackgroundWork();
        // Now that the flush is done, the two seconds are made up and the copy carries its
        // source's date.
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), dated);
        EXPECT_EQ(namesIn(tmp.path() / "dst"), left);
        // In the pass without an old file, big.bin does not exist and reading it gives an empty
        // string. In the other pass the old content is untouched.
        EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), replacing ? "old" : "");
        EXPECT_EQ(ui.boxes.back().text, "コピーを中止しました。");  // the flush went through
        // The callbacks refer to gates that are destroyed at the end of this pass, while `faulty`
        // lives on in the fixture.
        faulty.onSpan = nullptr;
        faulty.faults.failFlush = nullptr;
    }
}

// A stopped job's checkpoint that the medium refuses is told before the next run begins,
// and that run copies again the file it left undated.
TEST_F(RunTest, CheckpointRefusedAfterTheStopIsToldBeforeTheNextRun)
{
    const std::int64_t dated = localTime(2010, 1, 1);
    writeFile(tmp.path() / "src/a.txt", "a", dated);
    writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'b'));
    Gate flush;
    ui.onProcessEvents = [&] { run.requestStop(); };
    // The gate's answer is the fault itself: true for the first flush, which is therefore refused
    // once released, and false for later ones, so the next run's checkpoint succeeds.
    faulty.faults.failFlush = [&](const std::string&) { return flush.pass(); };
    // The abort is reported while the flush is still held, so its failure cannot be known yet and
    // cannot show in this outcome.
    EXPECT_EQ(start(), RunOutcome::Aborted);
    ui.onProcessEvents = nullptr;
    // The next start() waits for the old checkpoint, so it has to be let go first.
    flush.open();

    EXPECT_EQ(start(), RunOutcome::Completed);
    // The disk-full box stands after the first run's abort and before the second run's question:
    // the old failure is told before the person is asked to begin anything new. It names the
    // destination folder, since a checkpoint covers more than a single file.
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{"コピー開始していいですか？", "コピーを中止しました。",
                                        "書き込み先のディスクがいっぱいです。\n" + dst, "コピー開始していいですか？",
                                        "処理終了しました。"}));
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), dated);
    // Both files belong to the second run: big.bin, which the stop cut off, and a.txt once more,
    // because without its final date it counted as out of date.
    EXPECT_EQ(ui.copyCount, 2);
    faulty.faults.failFlush = nullptr;
}

// A stop given while a run waits for the last run's checkpoint (the window's close box
// above all) ends the new run before it asks or copies anything, and is not carried over.
TEST_F(RunTest, StopWhileTheLastCheckpointIsAwaitedEndsTheRunBeforeItBegins)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'b'));
    Gate flush;
    ui.onProcessEvents = [&] { run.requestStop(); };
    faulty.faults.failFlush = [&](const std::string&) {
        flush.pass();
        return false;
    };
    EXPECT_EQ(start(), RunOutcome::Aborted);
    ui.onProcessEvents = nullptr;
    // Taken after the first run, so that the comparison below shows that the second one opened no
    // box at all.
    const std::vector<std::string> boxes = ui.boxTexts();

    ui.onWait = [&] {
        ui.onWait = nullptr;
        // The stop is given before the gate opens. In the other order the wait could end and the
        // run could begin before the request arrived.
        run.requestStop();
        flush.open();
    };
    EXPECT_EQ(start(), RunOutcome::Aborted);
    // Not even the start question appeared, nor an abort message: the run ended before it had
    // begun anything.
    EXPECT_EQ(ui.boxTexts(), boxes);
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/big.bin"));

    // The same request does not end a third run: it was used up by the run that it ended.
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), std::string(1 << 20, 'b'));
    faulty.faults.failFlush = nullptr;
}

// The folders are compared by what they are, not by how their names are written.
TEST_F(RunTest, SameFolderMeansTheSameFolderOnTheDisk)
{
    writeFile(tmp.path() / "src/a.txt", "a");
#ifdef _WIN32
    // Names that differ in case only are one folder where names ignore case.
    settings.setText(TextField::DestFolder, tmp.folder("SRC"));
    EXPECT_EQ(start(), RunOutcome::Refused);
    EXPECT_EQ(ui.boxes.back().text, "コピー元とコピー先フォルダが同じです。");
#else
    // A link has a name and path of its own, so this pair is recognised only by looking at the
    // folders on the disk and not by comparing texts.
    fs::create_directory_symlink(tmp.path() / "src", tmp.path() / "link");
    settings.setText(TextField::DestFolder, tmp.folder("link"));
    EXPECT_EQ(start(), RunOutcome::Refused);
    EXPECT_EQ(ui.boxes.back().text, "コピー元とコピー先フォルダが同じです。");

    // Names that differ in case only are two folders where names keep their case.
    fs::create_directories(tmp.path() / "Src");
    // The counterpart to the link: names that look nearly alike but are separate folders must not
    // be refused.
    settings.setText(TextField::DestFolder, tmp.folder("Src"));
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "Src/a.txt"), "a");
#endif
}

// Without KeepGoing, a source file that cannot be opened makes the run end with failures, but not
// as an error: the run still reaches its normal end message.
TEST_F(RunTest, UnreadableSourceStopsOnlyTheWalk)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/b.txt", "b");
    faulty.faults.failOpenRead = [](const std::string& p) { return p.ends_with("a.txt"); };
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(ui.boxes.back().text, "処理終了しましたが、エラーがありました。");  // never "nothing to copy"
}

TEST_F(RunTest, UnlistedFolderEndsTheRunWithFailuresButCopiesTheRest)
{
    writeFile(tmp.path() / "src/locked/a.txt", "a");
    writeFile(tmp.path() / "src/b.txt", "b");
    // Folders are listed by a path that ends in a separator, so the match has to include it.
    faulty.faults.failList = [](const std::string& p) { return p.ends_with(std::string("locked") + kSeparator); };
    faulty.faults.failure = os::Failure::AccessDenied;
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
    EXPECT_EQ(ui.boxes.back().text, "処理終了しましたが、読めないフォルダがありました。");
    // The folder is told once, as a problem of its own, while its neighbour b.txt is copied as
    // usual.
    EXPECT_EQ(ui.problems.size(), 1u);
}

TEST_F(RunTest, LogFileHoldsTheJobsLinesWithCrLf)
{
    // One second later than the fixture's clock, so the log's file name and the date in its line
    // cannot be mistaken for each other.
    writeFile(tmp.path() / "src/a.txt", "a", localTime(2004, 5, 6, 9, 8, 8));
    settings.set(Switch::LogFileCreate, true);
    EXPECT_EQ(start(), RunOutcome::Completed);
    // The name is made of the clock's time: 2004-05-06 09:08:07 gives NB20040506090807.
    const fs::path file = tmp.path() / "logs/NB20040506090807.Log";
    // The line holds its number, the source, the size, the source's date with the hour unpadded,
    // and the destination.
    EXPECT_EQ(readFile(file), "1:" + src + "a.txt,サイズ:1,Date:2004/05/06 9:08:08→" + dst + "a.txt\r\n");
    EXPECT_EQ(run.log().lastPath(), nativeText(file));

    // Without the switch the window still lists the line and no file is made.
    settings.set(Switch::LogFileCreate, false);
    // The log goes so that its absence can be checked, and the copy goes so that the second run
    // has something to copy and list.
    fs::remove(file);
    fs::remove(tmp.path() / "dst/a.txt");
    EXPECT_EQ(start(), RunOutcome::Completed);
    // One line and not two, since each run clears the window's log when it starts.
    EXPECT_EQ(ui.logWindow.size(), 1u);
    EXPECT_FALSE(fs::exists(file));
}

// A window speaks the program's language in its log lines too; the log file keeps its
// form in Japanese and takes English names in English.
TEST_F(RunTest, LogLinesOfTheWindowAndTheFileInEachLanguage)
{
    // The middle of the log line as the file and the window write it, and the window's word for an
    // abort. In Japanese the two forms differ in the word for the date; in English they are the
    // same.
    struct Case {
        Language language;
        const char* file;
        const char* shown;
        const char* aborted;
    };
    // Makes the recorder show the window's own wording. Other tests leave it showing the file's
    // form, which is why they expect "Aborted!" although the language is Japanese.
    ui.fileLines = false;
    settings.set(Switch::LogFileCreate, true);
    settings.set(Switch::LogFileNameSet, true);
    for (const Case& c : {Case{Language::Japanese, ",サイズ:1,Date:2004/05/06 9:08:08→",
                               ",サイズ:1,日付:2004/05/06 9:08:08→", "中止しました。"},
                          Case{Language::English, ",Size:1,Date:2004/05/06 9:08:08→",
                               ",Size:1,Date:2004/05/06 9:08:08→", "Aborted!"}}) {
        texts::setLanguage(c.language);
        const fs::path file = tmp.path() / "named.log";
        // A named log file is appended to, so without this the second language's check would find
        // the first one's line as well.
        fs::remove(file);
        fs::remove_all(tmp.path() / "dst");
        settings.setText(TextField::LogFileName, nativeText(file));
        writeFile(tmp.path() / "src/a.txt", "a", localTime(2004, 5, 6, 9, 8, 8));
        EXPECT_EQ(start(), RunOutcome::Completed);
        EXPECT_EQ(readFile(file), "1:" + src + "a.txt" + c.file + dst + "a.txt\r\n");
        ASSERT_EQ(ui.logWindow.size(), 1u);
        EXPECT_EQ(ui.logWindow[0], "1:" + src + "a.txt" + c.shown + dst + "a.txt");

        // Leaves big.bin as the only file, so the stop meets its copy. It is removed again below,
        // and a.txt is written anew at the top of the next pass.
        fs::remove(tmp.path() / "src/a.txt");
        writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'b'));
        ui.onProcessEvents = [&] { run.requestStop(); };
        EXPECT_EQ(start(), RunOutcome::Aborted);
        ui.onProcessEvents = nullptr;
        EXPECT_EQ(ui.logWindow.back(), c.aborted);
        fs::remove(tmp.path() / "src/big.bin");
    }
    // The language is set outside the fixture, so it is put back for the tests that run after this
    // one.
    texts::setLanguage(Language::Japanese);
}

// The job's last checkpoint is what finds it in most jobs: the log file is still open then.
// A warning fails nothing.
TEST_F(RunTest, DatesTheDiskDidNotKeepAreToldInTheLogFile)
{
    writeFile(tmp.path() / "src/a.txt", "a", localTime(2004, 5, 6, 9, 8, 8));
    settings.set(Switch::LogFileCreate, true);
    faulty.faults.datesKept = os::FaultyFileSystem::DatesKept::None;
    // The file's bytes arrived and just its date did not hold, so the run counts as completed.
    EXPECT_EQ(start(), RunOutcome::Completed);
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The line is searched for with its line end, so the whole warning must stand in the log and
    // not just its beginning.
    EXPECT_NE(readFile(tmp.path() / "logs/NB20040506090807.Log").find(ui.warnings[0] + "\r\n"), std::string::npos);
}

// A dated log's name can be foretold, so something may already lie under it. If that is a link,
// the run ends with an error instead of writing through it.
TEST_F(RunTest, DatedLogFileIsNeverCreatedThroughALink)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#endif
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "victim.txt", "keep me");
    fs::create_directories(tmp.path() / "logs");
    // The link has exactly the name that the fixture's clock leads to.
    fs::create_symlink(tmp.path() / "victim.txt", tmp.path() / "logs/NB20040506090807.Log");
    settings.set(Switch::LogFileCreate, true);
    EXPECT_EQ(start(), RunOutcome::Error);
    EXPECT_EQ(readFile(tmp.path() / "victim.txt"), "keep me");
    EXPECT_FALSE(ui.jobLocked);
}

TEST_F(RunTest, NamedLogFileIsAppendedTo)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "mine.log", "earlier\r\n");
    settings.set(Switch::LogFileCreate, true);
    settings.set(Switch::LogFileNameSet, true);
    settings.setText(TextField::LogFileName, nativeText(tmp.path() / "mine.log"));
    EXPECT_EQ(start(), RunOutcome::Completed);
    // Searching backwards from position 0 is a test for the beginning: the earlier text is still
    // in front, and the new lines are numbered from 1 whatever the file held before.
    EXPECT_EQ(readFile(tmp.path() / "mine.log").rfind("earlier\r\n1:", 0), 0u);
}

// Two errors that arise once the job has been entered: a log file that cannot be made, and a date
// that does not exist. Either way the window must be usable again afterwards.
TEST_F(RunTest, ErrorsInsideAJobEndTheRunCleanly)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    settings.set(Switch::LogFileCreate, true);
    // Matches dated log files by their ending, so the copies themselves could still be created.
    faulty.faults.failCreate = [](const std::string& p) { return p.ends_with(".Log"); };
    faulty.faults.failure = os::Failure::AccessDenied;
    EXPECT_EQ(start(), RunOutcome::Error);
    EXPECT_EQ(ui.boxes.back().kind, BoxKind::PlatformError);
    EXPECT_EQ(ui.boxes.back().text, "ファイルへのアクセスが拒否されました.");
    EXPECT_FALSE(ui.jobLocked);
    // An error this early records no pair, whereas an aborted job does.
    EXPECT_TRUE(settings.history(History::Source).empty());
    // The log file is made before the first copy, so its failure leaves the destination as it was.
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/a.txt"));

    // Takes the first fault away, so that the second run gets as far as the date.
    faulty.faults.failCreate = nullptr;
    settings.set(Switch::SetDateCheck, true);
    settings.setText(TextField::SetDateY, "2004");
    // There is no month 13; the box below quotes the date put together from the three fields.
    settings.setText(TextField::SetDateM, "13");
    settings.setText(TextField::SetDateD, "1");
    EXPECT_EQ(start(), RunOutcome::Error);
    EXPECT_EQ(ui.boxes.back().text, "'2004/13/1' は日付ではありません.");
    // LogFileCreate is still on, so this checks that the error path leaves no log open.
    EXPECT_FALSE(run.log().isOpen());
    EXPECT_FALSE(ui.jobLocked);
}

TEST_F(RunTest, FailedFlushIsReportedLikeAFailedWrite)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    faulty.faults.failFlush = [](const std::string&) { return true; };
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    // The box names the destination folder. When a write fails, the same text is followed by the
    // file's own path, as the test with the full disk shows.
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{"コピー開始していいですか？", "書き込み先のディスクがいっぱいです。\n" + dst,
                                        "処理終了しましたが、エラーがありました。"}));
}

// Has an older file to replace, a new file in a new folder and the log file switched on, to show
// that none of these leaves a trace on the disk.
TEST_F(RunTest, DryRunChangesNothing)
{
    writeFile(tmp.path() / "src/a.txt", "new", localTime(2010, 1, 1));
    writeFile(tmp.path() / "dst/a.txt", "old", localTime(2000, 1, 1));
    writeFile(tmp.path() / "src/sub/b.txt", "b");
    settings.set(Switch::LogFileCreate, true);
    settings.setText(TextField::DestFolder, nativeText(tmp.path() / "dst"));
    // Stays set on the run until it is changed, so a test that goes on with a real run has to turn
    // it off.
    run.setDryRun(true);
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "old");
    // Neither the file sub/b.txt nor its folder was made.
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(fs::exists(tmp.path() / "logs"));
    // Counts the files that would be copied, both of them, just as a real run would count its
    // copies.
    EXPECT_EQ(state.copyCount, 2);
    EXPECT_EQ(ui.logWindow.size(), 2u);
}

// The dry run's list is what the real run copies when every question is answered yes:
// filtered files and a destination file that cannot be replaced (which stops the walk) included.
TEST_F(RunTest, DryRunListsExactlyWhatTheRealRunCopies)
{
    // Sets up the same folders and switches before both runs, so that a difference in their lists
    // can come from nothing but the dry run.
    auto prepare = [&] {
        // Windows removes no read-only file.
        std::error_code ignored;
        // Gives back the write permission that an earlier call took away. On the first call the
        // file does not exist, and the error is ignored.
        fs::permissions(tmp.path() / "dst/d.txt", fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(tmp.path() / "dst");
        fs::create_directories(tmp.path() / "dst");
        for (const char* name : {"a.txt", "b.txt", "c.doc", "d.txt", "e.txt"})
            writeFile(tmp.path() / "src" / name, name, localTime(2010, 1, 1));
        writeFile(tmp.path() / "dst/d.txt", "old", localTime(2000, 1, 1));
        // This is the file that cannot be replaced. It comes after a.txt and b.txt and before
        // e.txt, so the lists also show where each run stops.
        fs::permissions(tmp.path() / "dst/d.txt", fs::perms::owner_read);
        settings.set(Switch::CopyCheck, true);
        settings.set(Switch::ExtCheck, true);
        settings.set(Switch::Copied, true);
        // Written with its dot here and without it in another test; both forms select the same
        // files.
        settings.setText(extensionField(0), ".txt");
        ui.logWindow.clear();
    };
    prepare();
    run.setDryRun(true);
    const RunOutcome dryOutcome = start();
    // Copied now, because the second prepare() empties the window's log.
    const std::vector<std::string> wouldCopy = ui.logWindow;
    // CopyCheck is on, which makes a real run ask about every file; the dry run did not ask.
    EXPECT_TRUE(ui.questions.empty());
    prepare();
    run.setDryRun(false);
    const RunOutcome realOutcome = start();
    std::vector<std::string> copied;
    for (const auto& [decision, line] : ui.decisions)
        if (decision == FileDecision::Copied)
            copied.push_back(line);
    EXPECT_EQ(dryOutcome, realOutcome);
    // Two empty lists would be equal too, so this guards the comparison that follows.
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(wouldCopy, copied);
    EXPECT_GT(ui.logWindow.size(), copied.size());  // the real run logs every file handed on
    // Lifts the read-only mark so that the temporary folder can be cleared away afterwards.
    fs::permissions(tmp.path() / "dst/d.txt", fs::perms::owner_all);
}

// A dry run asks nothing, so that it lists the same with nobody to answer: answers that
// would refuse every question change nothing, and the destination it would create stays
// uncreated.
TEST_F(RunTest, DryRunAsksNoQuestion)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/sub/b.txt", "b");
    settings.setText(TextField::DestFolder, nativeText(tmp.path() / "new"));
    settings.set(Switch::CopyCheck, true);
    // No to creating the folder, then Cancel at the start question: in a real run the first alone
    // would end it.
    ui.answers = {Answer::No, Answer::Cancel};
    ui.confirmAnswers = {ConfirmAnswer::Abort};
    run.setDryRun(true);

    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{"処理終了しました。 (ドライラン)"});
    EXPECT_TRUE(ui.questions.empty());
    // Both files are listed although the destination does not exist, so every file counts as new.
    EXPECT_EQ(ui.logWindow.size(), 2u);
    EXPECT_FALSE(fs::exists(tmp.path() / "new"));
    EXPECT_TRUE(settings.on(Switch::CopyCheck));
}

// "Yes to all" stops the questions for the rest of its own run only: however the run
// ends, the box is ticked again, its overwrite box as it was, and the next run asks.
TEST_F(RunTest, YesToAllLastsUntilItsRunEnds)
{
    struct End {
        const char* name;
        std::function<void()> arrange;
        RunOutcome outcome;
    };
    const End ends[] = {
        {"done", [] {}, RunOutcome::Completed},
        {"stop",
         [&] {
             writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'x'));
             ui.onProcessEvents = [&] {
                 // Waits for the first question, so that "yes to all" has been given before the
                 // stop comes; a stop before that would not test the way back.
                 if (!ui.questions.empty())
                     run.requestStop();
             };
         },
         RunOutcome::Aborted},
        {"error",
         [&] {
             // The log file refuses the first line, which follows the first copy.
             settings.set(Switch::LogFileCreate, true);
             // The copies hold one byte each and stay under this limit. A log line does not: its
             // size and date alone take more than 20 bytes.
             faulty.faults.writeFailsAfter = 20;
         },
         RunOutcome::Error},
    };
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/b.txt", "b");
    // Makes both files new again and forgets the questions so far, so that the counts below belong
    // to a single run.
    auto emptyDestination = [&] {
        fs::remove_all(tmp.path() / "dst");
        fs::create_directories(tmp.path() / "dst");
        ui.questions.clear();
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        emptyDestination();
        settings.set(Switch::CopyCheck, true);
        // One prepared answer, for the first question; the second file must bring up no other.
        ui.confirmAnswers = {ConfirmAnswer::YesToAll};
        end.arrange();

        EXPECT_EQ(start(), end.outcome);
        run.finishBackgroundWork();  // what a stop left running holds its files
        // One question for two files shows that the answer held for the rest of the run.
        EXPECT_EQ(ui.questions.size(), 1u);
        EXPECT_TRUE(settings.on(Switch::CopyCheck));
        EXPECT_TRUE(settings.enabled(Control::OWCheck));

        ui.onProcessEvents = nullptr;
        // Clears every planted fault at once, so that the following run is an ordinary one.
        faulty.faults = {};
        settings.set(Switch::LogFileCreate, false);
        fs::remove(tmp.path() / "src/big.bin");
        emptyDestination();
        EXPECT_EQ(start(), RunOutcome::Completed);
        // One question each for a.txt and b.txt. big.bin was removed above, so it adds none.
        EXPECT_EQ(ui.questions.size(), 2u) << "the next run asks about every file";
    }
}

// A destination's disk as the first job left it known, and a later job that finds the
// destination gone (the stick unplugged, its mount point bare) or on another disk.
enum class Place { Gone, Moved, Unknown };

// A second job against a destination remembered from a first one: what happened to its disk, who
// can be asked, and what the run then shows, copies and remembers.
struct RememberedDiskCase {
    const char* name;
    Place place;
    // What to do when the destination is not where it was: ask, refuse or accept.
    NewDestinationRule rule;
    bool unattended;  // a script line with run mode 0
    std::vector<Answer> answers;
    RunOutcome outcome;
    // What the run showed; "{dst}" is the destination folder.
    std::vector<std::string> shown;
    // Stands for the new file b.txt; where the folder was gone, it also says whether the folder
    // was made again.
    bool copied;
    // The disk's name in the record afterwards. It moves on to the new disk only in cases that
    // copied there.
    const char* rememberedAfter;
};

void PrintTo(const RememberedDiskCase& c, std::ostream* os) { *os << c.name; }

// The name and the type are the parts that the boxes show, as in "uuid:stick (vfat)", and that the
// record keeps.
const os::Volume kStick{"uuid:stick", "vfat", true, false};
const os::Volume kSystemDisk{"fsid:system", "ext4", false, false};

class RememberedDiskTest : public RunTest, public ::testing::WithParamInterface<RememberedDiskCase> {
protected:
    std::string remembered()
    {
        const auto record = session.destinationRecords().find(dst);
        const std::string* volume = record ? record->field("volume") : nullptr;
        return volume != nullptr ? *volume : "<none>";
    }
};

// Tells where the folder is now and where it was last time, so that the person can decide. "{dst}"
// is filled in by the test.
constexpr const char* kMovedQuestion =
    "確認: コピー先フォルダ[{dst}]は前回と別のディスク fsid:system (ext4) にあります。前回はディスク uuid:stick "
    "(vfat) にありました。\nこのディスクにコピーしますか?";
// The same facts without a question, for runs that nobody attends; it names the command-line
// option that accepts the new place.
constexpr const char* kMovedRefusal =
    "警告: コピー先フォルダ[{dst}]は前回と別のディスク fsid:system (ext4) にあります。前回はディスク uuid:stick "
    "(vfat) にありました。確認なしにはコピーしません(このディスクで良ければ nimbra-cli --new-destination)。";
// Names the last disk alone, as there is no folder whose present disk could be told, and suggests
// that the disk may not be connected.
constexpr const char* kGoneQuestion =
    "確認: コピー先フォルダ[{dst}]がありません。前回はディスク uuid:stick (vfat) "
    "にありました。ディスクがつながっていないのかもしれません。\nこの場所にフォルダを作成してコピーしますか?";
constexpr const char* kGoneRefusal =
    "警告: コピー先フォルダ[{dst}]がありません。前回はディスク uuid:stick (vfat) "
    "にありました。確認なしには作成もコピーもしません(この場所で良ければ nimbra-cli --new-destination)。";

// Runs a first job to leave a record, changes the disk or the folder, and runs again under the
// case's rule.
TEST_P(RememberedDiskTest, NothingIsCreatedOrFilledUnasked)
{
    const RememberedDiskCase& c = GetParam();
    writeFile(tmp.path() / "src/a.txt", "a");
    settings.setText(TextField::DestFolder, dst);
    faulty.volume = kStick;
    // Asserted and not just expected: without a completed first job and its record, the second run
    // has nothing to compare with and the case would say nothing.
    ASSERT_EQ(start(), RunOutcome::Completed);
    ASSERT_EQ(remembered(), "uuid:stick");

    // A file that the first job has not copied, so its presence at the destination tells whether
    // the second job copied.
    writeFile(tmp.path() / "src/b.txt", "b");
    // An empty volume is how the system says that it cannot name the disk. Both other places
    // report the system disk, since a bare mount point lies on it.
    faulty.volume = c.place == Place::Unknown ? os::Volume{} : kSystemDisk;
    if (c.place == Place::Gone)
        fs::remove_all(tmp.path() / "dst");
    if (c.unattended) {
        // The leading 0 is the line's run mode. It makes the run unattended, so the rule Ask has
        // nobody to turn to and works out as a refusal.
        writeFile(tmp.path() / "jobs.nbs", "0,\"" + src + "\",\"" + dst + "\",1,1,1,0,0,0,0,0,0\n");
        settings.set(Switch::ScriptFileLoad, true);
        settings.setText(TextField::ScriptFileName, nativeText(tmp.path() / "jobs.nbs"));
    }
    run.setNewDestinationRule(c.rule);
    // Drops what the first job showed and answered. The run goes on writing to this same object,
    // so what it records next belongs to the second job alone.
    ui = RecordingUi();
    ui.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(start(), c.outcome);

    std::vector<std::string> expected;
    // The mark "{dst}" is five characters long. The path put in its place ends in a separator, so
    // the boxes show it that way.
    for (std::string line : c.shown) {
        if (auto at = line.find("{dst}"); at != std::string::npos)
            line.replace(at, 5, dst);
        expected.push_back(line);
    }
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(fs::exists(tmp.path() / "dst/b.txt"), c.copied);
    if (c.place == Place::Gone) {
        // Folder and file appear together or not at all: a refused or declined run must not leave
        // an empty folder on the wrong disk.
        EXPECT_EQ(fs::exists(tmp.path() / "dst"), c.copied) << "created only to be filled";
    }
    EXPECT_EQ(remembered(), c.rememberedAfter);
}

// What an attended run shows when it completes, added to the cases in which something else comes
// first.
const std::vector<std::string> kStartAndEnd = {"sound default", "確認: コピー開始していいですか？", "sound default",
                                               "情報: 処理終了しました。"};

// Lets the table put a case's own boxes in front of the common ones. The left side has to be
// written out as a vector there, because a bare braced list cannot be an operand of +.
std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

using enum NewDestinationRule;

// The question about the disk comes before the start question, so refused and declined cases end
// without the latter. Accept passes over the question about a moved disk altogether. Where an
// answer is given, it goes to the first box, and the start question after it is agreed to by
// default.
INSTANTIATE_TEST_SUITE_P(
    Places, RememberedDiskTest,
    ::testing::Values(RememberedDiskCase{"MovedGoesOnOnYes",
                                         Place::Moved,
                                         Ask,
                                         false,
                                         {Answer::Yes},
                                         RunOutcome::Completed,
                                         std::vector<std::string>{"sound warning", kMovedQuestion} + kStartAndEnd,
                                         true,
                                         "fsid:system"},
                      RememberedDiskCase{"MovedEndsOnNo",
                                         Place::Moved,
                                         Ask,
                                         false,
                                         {Answer::No},
                                         RunOutcome::Cancelled,
                                         {"sound warning", kMovedQuestion},
                                         false,
                                         "uuid:stick"},
                      RememberedDiskCase{"MovedRefusedWhenNobodyIsAsked",
                                         Place::Moved,
                                         Refuse,
                                         false,
                                         {},
                                         RunOutcome::Refused,
                                         {"sound warning", kMovedRefusal},
                                         false,
                                         "uuid:stick"},
                      RememberedDiskCase{"MovedRefusedInAnUnattendedScriptLine",
                                         Place::Moved,
                                         Ask,
                                         true,
                                         {},
                                         RunOutcome::Refused,
                                         {"sound warning", kMovedRefusal},
                                         false,
                                         "uuid:stick"},
                      RememberedDiskCase{"MovedAcceptedBeforehand",
                                         Place::Moved,
                                         Accept,
                                         false,
                                         {},
                                         RunOutcome::Completed,
                                         kStartAndEnd,
                                         true,
                                         "fsid:system"},
                      RememberedDiskCase{"GoneIsCreatedOnYes",
                                         Place::Gone,
                                         Ask,
                                         false,
                                         {Answer::Yes},
                                         RunOutcome::Completed,
                                         std::vector<std::string>{"sound warning", kGoneQuestion} + kStartAndEnd,
                                         true,
                                         "fsid:system"},
                      RememberedDiskCase{"GoneStaysGoneOnNo",
                                         Place::Gone,
                                         Ask,
                                         false,
                                         {Answer::No},
                                         RunOutcome::Cancelled,
                                         {"sound warning", kGoneQuestion},
                                         false,
                                         "uuid:stick"},
                      RememberedDiskCase{"GoneRefusedWhenNobodyIsAsked",
                                         Place::Gone,
                                         Refuse,
                                         false,
                                         {},
                                         RunOutcome::Refused,
                                         {"sound warning", kGoneRefusal},
                                         false,
                                         "uuid:stick"},
                      RememberedDiskCase{"GoneRefusedInAnUnattendedScriptLine",
                                         Place::Gone,
                                         Ask,
                                         true,
                                         {},
                                         RunOutcome::Refused,
                                         {"sound warning", kGoneRefusal},
                                         false,
                                         "uuid:stick"},
                      // Accepted beforehand, a missing folder is what it always was: asked about, then made.
                      RememberedDiskCase{"GoneAcceptedBeforehand",
                                         Place::Gone,
                                         Accept,
                                         false,
                                         {Answer::Yes},
                                         RunOutcome::Completed,
                                         std::vector<std::string>{"確認: コピー先フォルダが存在しません。作成しますか?"}
                                             + kStartAndEnd,
                                         true,
                                         "fsid:system"},
                      // A disk the system cannot name is no reason to stop, nor one to forget the last.
                      RememberedDiskCase{"UnknownDiskGoesOn",
                                         Place::Unknown,
                                         Refuse,
                                         false,
                                         {},
                                         RunOutcome::Completed,
                                         kStartAndEnd,
                                         true,
                                         "uuid:stick"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a job that completed tells when it did and where its destination is: a refused,
// stopped or dry one keeps nothing, and a dry run never asks about the disk.
TEST_F(RunTest, CompletionAndDiskAreRecordedOnlyAfterACompletedJob)
{
    const fs::path records = tmp.path() / "state" / "Nimbra" / "destinations.txt";
    // Large enough for the stop below to arrive during its copy.
    writeFile(tmp.path() / "src/big.bin", std::string(1 << 20, 'b'));
    faulty.volume = kStick;

    // The first of three runs that must leave no record: one refused, one stopped and one dry. The
    // file is looked for once, after all three.
    settings.setText(TextField::SourceFolder, tmp.folder("none"));
    EXPECT_EQ(start(), RunOutcome::Refused);
    settings.setText(TextField::SourceFolder, src);
    ui.onProcessEvents = [&] { run.requestStop(); };
    EXPECT_EQ(start(), RunOutcome::Aborted);
    ui.onProcessEvents = nullptr;
    run.setDryRun(true);
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_FALSE(fs::exists(records));

    run.setDryRun(false);
    // Set to a known time just before the job that counts, so that the recorded completion can be
    // compared to the second.
    clock.set(1767441857);
    EXPECT_EQ(start(), RunOutcome::Completed);
    const auto record = session.destinationRecords().find(dst);
    // Asserted because the lines below look inside the record.
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->field("volume"), "uuid:stick");
    EXPECT_EQ(*record->field("type"), "vfat");
    const auto completion = session.destinationRecords().lastCompletion(dst);
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->utcSeconds, 1767441857);
    EXPECT_EQ(completion->copied, 1u);
    EXPECT_FALSE(completion->withFailures);
    // The file's exact content, against which the dry run at the end is held.
    const std::string written = readFile(records);

    // A real run would now find the destination on another disk and ask. The dry run must not
    // bring the matter up.
    faulty.volume = kSystemDisk;
    run.setDryRun(true);
    ui = RecordingUi();
    // 43 seconds later than the recorded completion, so a record written again would show a
    // different time.
    clock.set(1767441900);
    EXPECT_EQ(start(), RunOutcome::Completed);
    for (const std::string& text : ui.boxTexts())
        EXPECT_EQ(text.find("ディスク"), std::string::npos) << text;
    EXPECT_EQ(readFile(records), written);
}

// The counts of a job that kept versions, found files up to date and went on past a file
// that failed twice; a walk that ended on a failure completes with failures too.
TEST_F(RunTest, CompletionCountsWhatTheJobDidAndSaysWhenSomethingFailed)
{
    // The job has to get past the unreadable file for the other counts to be reached.
    settings.set(Switch::KeepGoing, true);
    settings.set(Switch::KeepVersions, true);
    const std::int64_t old = localTime(2001, 2, 3);
    writeFile(tmp.path() / "src/new.txt", "new");
    writeFile(tmp.path() / "src/replaced.txt", "new", localTime(2003, 1, 1));
    writeFile(tmp.path() / "dst/replaced.txt", "old", old);
    writeFile(tmp.path() / "src/same.txt", "same", old);
    writeFile(tmp.path() / "dst/same.txt", "same", old);
    writeFile(tmp.path() / "src/unreadable.txt", "u");
    faulty.faults.failOpenRead = [](const std::string& path) { return path.ends_with("unreadable.txt"); };
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    auto completion = session.destinationRecords().lastCompletion(dst);
    ASSERT_TRUE(completion);
    // new.txt and replaced.txt. The latter is also the one kept version, and same.txt is the one
    // file up to date.
    EXPECT_EQ(completion->copied, 2u);
    EXPECT_EQ(completion->upToDate, 1u);
    EXPECT_EQ(completion->versionsKept, 1u);
    // The unreadable file is tried twice but counts as one failure.
    EXPECT_EQ(completion->failed, 1u);
    EXPECT_TRUE(completion->withFailures);

    // A file where the destination needs a folder ends the walk without a failed file.
    settings.set(Switch::KeepGoing, false);
    settings.set(Switch::KeepVersions, false);
    faulty.faults.failOpenRead = nullptr;
    fs::remove(tmp.path() / "src/unreadable.txt");
    // The source has a folder where the destination has a file of the same name, so the folder
    // cannot be made.
    writeFile(tmp.path() / "src/clash/inside.txt", "i");
    writeFile(tmp.path() / "dst/clash", "a file");
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    completion = session.destinationRecords().lastCompletion(dst);
    ASSERT_TRUE(completion);
    // A count of zero with the failure mark set: whoever reads the record cannot conclude from the
    // count alone that everything went well.
    EXPECT_EQ(completion->failed, 0u);
    EXPECT_TRUE(completion->withFailures);

    fs::remove_all(tmp.path() / "src/clash");
    EXPECT_EQ(start(), RunOutcome::Completed);
    completion = session.destinationRecords().lastCompletion(dst);
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->copied, 0u);
    // new.txt, replaced.txt and same.txt, the three files left in the source. The failure mark is
    // gone too, so a completion does not inherit it from the one before.
    EXPECT_EQ(completion->upToDate, 3u);
    EXPECT_FALSE(completion->withFailures);
}

TEST_F(RunTest, RecordThatCannotBeWrittenIsToldAndTheJobStillCompletes)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    // The records lie in a folder of this name, and neither the source nor the copies do, so the
    // fault meets the record alone.
    faulty.faults.failCreate = [](const std::string& path) { return path.find("Nimbra") != std::string::npos; };
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    // The warning comes before the end box, which still reports a normal completion: the files are
    // copied and just the note about them is missing.
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{"コピー開始していいですか？",
                                        "コピー先のディスクを記録できませんでした。\n"
                                            + session.destinationRecords().path() + ": ディスクがいっぱいです",
                                        "処理終了しました。"}));
    EXPECT_EQ(ui.boxes[1].kind, BoxKind::Warning);
}

TEST(PushFolderHistoryTest, AddsOnlyWhatDiffersFromTheHead)
{
    CopySettings settings;
    // Puts the text into the source folder, pushes it and returns the source history as it then
    // stands, newest first.
    auto push = [&](const std::string& text) {
        settings.setText(TextField::SourceFolder, text);
        pushFolderHistory(settings);
        return settings.history(History::Source);
    };
    EXPECT_TRUE(push("").empty());
    EXPECT_EQ(push("A/"), std::vector<std::string>{"A/"});
    EXPECT_EQ(push("A/"), std::vector<std::string>{"A/"});
    // Compared letter by letter: "a/" differs from the head "A/" and becomes an entry of its own.
    EXPECT_EQ(push("a/"), (std::vector<std::string>{"a/", "A/"}));
    EXPECT_EQ(push("B/"), (std::vector<std::string>{"B/", "a/", "A/"}));
    // "A/" is already in the list but not at its head, so it is entered a second time.
    EXPECT_EQ(push("A/"), (std::vector<std::string>{"A/", "B/", "a/", "A/"}));
    for (int i = 0; i < 20; ++i)
        push(std::to_string(i));
    // Four entries from above and twenty new ones, "0" to "19", each different from the one before
    // it.
    EXPECT_EQ(settings.history(History::Source).size(), 24u);  // never shortened here
}

namespace nimbra::test {
namespace {

// Runs driven by a script file. The three jobs copy different numbers of files, so a total or a
// neighbour's count cannot pass for a job's own.
class ScriptRunTest : public RunTest {
protected:
    // Three jobs over their own folder pairs, copying 2, 0 and 1 files.
    void threeJobs(const std::string& modes = "1,1,1", const std::string& extraLine = "")
    {
        writeFile(tmp.path() / "j1/src/a.txt", "a");
        writeFile(tmp.path() / "j1/src/b.txt", "b");
        // The destinations are made beforehand, so that no question about creating them mixes with
        // the boxes a test expects.
        fs::create_directories(tmp.path() / "j1/dst");
        fs::create_directories(tmp.path() / "j2/src");
        fs::create_directories(tmp.path() / "j2/dst");
        writeFile(tmp.path() / "j3/src/c.txt", "c");
        fs::create_directories(tmp.path() / "j3/dst");
        std::string script = "# three jobs\n";
        for (int j = 1; j <= 3; ++j) {
            std::string pair = tmp.folder("j" + std::to_string(j));
            // Characters 0, 2 and 4 of `modes` are the run modes, with the commas between them
            // passed over: for "0,1,1" the first job's line begins with 0. The switches in the
            // line also turn the log file on, which is why tests below find log files without
            // asking for them.
            script +=
                std::string(1, modes[(j - 1) * 2]) + ",\"" + pair + "src/\",\"" + pair + "dst/\",1,1,1,0,0,1,0,0,0\n";
            // The extra line comes after the first job, so a test can tell what ran before it from
            // what would run after it.
            if (j == 1)
                script += extraLine;
        }
        writeFile(tmp.path() / "jobs.nbs", script);
        settings.set(Switch::ScriptFileLoad, true);
        settings.setText(TextField::ScriptFileName, nativeText(tmp.path() / "jobs.nbs"));
    }
};

// Each job of a script tells its own destination what it did, not the run's totals; a
// destination written with or without its trailing separator is the same.
TEST_F(ScriptRunTest, EachJobRecordsItsOwnCounts)
{
    threeJobs();
    EXPECT_EQ(start(), RunOutcome::Completed);
    const DestinationRecords& records = session.destinationRecords();
    // What the jobs copy, in script order; the second has an empty source.
    const std::vector<std::uint64_t> copied = {2, 0, 1};
    for (int j = 1; j <= 3; ++j) {
        // Looked up without the trailing separator, whereas the script wrote the folder with one.
        const auto completion = records.lastCompletion(nativeText(tmp.path() / ("j" + std::to_string(j)) / "dst"));
        ASSERT_TRUE(completion) << j;
        EXPECT_EQ(completion->copied, copied[j - 1]) << j;
    }
    // The folder above a destination has no record: the lookup takes the folder itself and not its
    // surroundings.
    EXPECT_FALSE(records.lastCompletion(tmp.folder("j1")));
}

TEST_F(ScriptRunTest, CountsOverAllJobsAndWritesALogFilePerJob)
{
    // The clock moves on with each look, so that each job finds another second and gets a log file
    // of its own.
    clock.tickEachLook(1);
    threeJobs();
    EXPECT_EQ(start(), RunOutcome::Completed);
    // 2 + 0 + 1: the count goes on through the script.
    EXPECT_EQ(ui.copyCount, 3);
    // One question at the start and one message at the end for the whole script, not for each job.
    EXPECT_EQ(ui.boxTexts(), (std::vector<std::string>{"コピー開始していいですか？", "処理終了しました。"}));
    EXPECT_EQ(ui.logWindow.size(), 3u);
    auto files = namesIn(tmp.path() / "logs");
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::size_t> lines;
    for (auto& f : files) {
        std::string text = readFile(tmp.path() / "logs" / f);
        lines.push_back(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    }
    // The dated names sort in the order of the jobs. The second job copied nothing and still has
    // its log file, an empty one.
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 0, 1}));
}

TEST_F(ScriptRunTest, JobsInTheSameSecondShareOneLogFile)
{
    threeJobs();
    EXPECT_EQ(start(), RunOutcome::Completed);
    // The clock stands still here, so the three jobs arrive at the same name.
    EXPECT_EQ(namesIn(tmp.path() / "logs"), std::vector<std::string>{"NB20040506090807.Log"});
    std::string text = readFile(tmp.path() / "logs/NB20040506090807.Log");
    // Three lines for three copies: a later job adds to the file and does not start it afresh.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(ScriptRunTest, StartQuestionOnlyWhileTheFirstJobHasMode1)
{
    threeJobs("0,1,1");
    EXPECT_EQ(start(), RunOutcome::Completed);
    // The first line's mode decides; the 1 of the later lines brings up no question between the
    // jobs.
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{"処理終了しました。"});
}

TEST_F(ScriptRunTest, DryRunPassesOverPausesAndListsEveryJob)
{
    threeJobs("1,1,1", "pause \"next disk\"\n");
    // Either answer would end a run that asked at the start or at the pause, so reaching the third
    // job shows that neither box appeared.
    ui.answers = {Answer::Cancel, Answer::Cancel};
    run.setDryRun(true);
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{"処理終了しました。 (ドライラン)"});
    EXPECT_EQ(ui.logWindow.size(), 3u);
}

// A job line's CopyCheck is what it says: a later line that leaves the box unticked after
// "yes to all" keeps it so, and a line that ticks it brings the questions back.
TEST_F(ScriptRunTest, JobLinesSetTheBoxThatYesToAllUnticked)
{
    for (const char* name : {"a.txt", "b.txt"})
        writeFile(tmp.path() / "src" / name, name);
    // The next field after these is CopyCheck: "1," ticks the box for the job and "0," unticks it.
    const std::string pair = "\"" + src + "\",\"" + dst + "\",1,1,1,";
    writeFile(tmp.path() / "jobs.nbs", "0," + pair + "1,0,0,0,0,0\n0," + pair + "0,0,0,0,0,0\n");
    settings.set(Switch::ScriptFileLoad, true);
    settings.setText(TextField::ScriptFileName, nativeText(tmp.path() / "jobs.nbs"));
    ui.confirmAnswers = {ConfirmAnswer::YesToAll};
    EXPECT_EQ(start(), RunOutcome::Completed);
    // The question came up for the first file of the first line. "Yes to all" answered the rest,
    // and the second line had the box off.
    EXPECT_EQ(ui.questions.size(), 1u);
    // The run's end gives the box back only what "yes to all" took from it; the second line's own
    // setting stands.
    EXPECT_FALSE(settings.on(Switch::CopyCheck));

    // A line that changes no switch leaves the overwrite box as the lock-out made it.
    writeFile(tmp.path() / "jobs.nbs", "0," + pair + "1,0,0,0,0,0\n");
    settings.set(Switch::CopyCheck, true);
    // Switched off and on again, so that the lock-out of script mode is applied with the box
    // ticked.
    settings.set(Switch::ScriptFileLoad, false);
    settings.set(Switch::ScriptFileLoad, true);
    fs::remove_all(tmp.path() / "dst");
    fs::create_directories(tmp.path() / "dst");
    ui.confirmAnswers = {ConfirmAnswer::YesToAll};
    EXPECT_EQ(start(), RunOutcome::Completed);
    // The list was not cleared, so this is the one question from before plus one from this run.
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_TRUE(settings.on(Switch::CopyCheck));
    // Still disabled, as script mode had left it. In a run without a script the same restoring
    // finds it enabled and leaves it enabled.
    EXPECT_FALSE(settings.enabled(Control::OWCheck));
}

TEST_F(ScriptRunTest, StopEndsTheScriptAfterThatJob)
{
    threeJobs();
    // Puts a large file into the first job, so that the stop arrives there.
    writeFile(tmp.path() / "j1/src/big.bin", std::string(1 << 20, 'x'));
    ui.onProcessEvents = [&] { run.requestStop(); };
    EXPECT_EQ(start(), RunOutcome::Aborted);
    EXPECT_EQ(ui.boxTexts().back(), "コピーを中止しました。");
    EXPECT_FALSE(fs::exists(tmp.path() / "j3/dst/c.txt"));  // later lines are not read
}

TEST_F(ScriptRunTest, UnreadableSourceStopsOnlyItsWalk)
{
    threeJobs();
    faulty.faults.failOpenRead = [](const std::string& p) { return p.ends_with("a.txt"); };
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    // The failure ends the first job's walk and not the script: the third job still copies its
    // file, and the failure shows in the outcome.
    EXPECT_EQ(readFile(tmp.path() / "j3/dst/c.txt"), "c");
    EXPECT_EQ(ui.boxTexts().back(), "処理終了しましたが、エラーがありました。");
}

TEST_F(ScriptRunTest, BadNumberEndsTheRunWithItsErrorAndNoEndMessage)
{
    // The bad line comes second, so the first job has already run when it is read.
    threeJobs("1,1,1", "1,\"a/\",\"b/\",1,1,1,0,x,0,0,0,0\n");
    EXPECT_EQ(start(), RunOutcome::Error);
    // The error box is the last one: the usual end message does not follow it.
    EXPECT_EQ(ui.boxes.back().kind, BoxKind::PlatformError);
    EXPECT_EQ(ui.boxes.back().text, "'x' は整数ではありません.");
    EXPECT_EQ(settings.text(TextField::SourceFolder), "a/");  // fields before the bad one are set
    EXPECT_FALSE(fs::exists(tmp.path() / "j3/dst/c.txt"));
    EXPECT_FALSE(ui.jobLocked);
}

}  // namespace
}  // namespace nimbra::test

// Going on past failed files: an unreadable file, one too large for the disk and a folder
// where the destination has a file are each told with their cause, every other file is
// copied, and the run ends with the count of failed files.
TEST_F(RunTest, GoingOnPastFailedFilesCopiesEveryOtherFileAndCountsTheFailures)
{
    settings.set(Switch::KeepGoing, true);
    for (int i = 0; i < 5; ++i)
        writeFile(tmp.path() / "src" / ("f" + std::to_string(i) + ".txt"), "small");
    writeFile(tmp.path() / "src/locked.txt", "unreadable");
    // Three times the write limit set below, so its copy has to fail, while the small files stay
    // far under it.
    writeFile(tmp.path() / "src/huge.bin", std::string(300000, 'h'));
    writeFile(tmp.path() / "src/clash/inside.txt", "inside");
    writeFile(tmp.path() / "dst/clash", "a file where the folder would go");
    // Each file's fault reports its own cause: an input/output error for the locked file,
    // a file too large for the others' writes.
    faulty.faults.failOpenRead = [&](const std::string& path) {
        // Called for each source file as it is opened, before its bytes are written. Choosing the
        // cause here therefore also settles what a failing write of the same file will report.
        const bool locked = path.ends_with("locked.txt");
        faulty.faults.failure = locked ? os::Failure::InputOutput : os::Failure::FileTooLarge;
        return locked;
    };
    faulty.faults.writeFailsAfter = 100000;

    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readFile(tmp.path() / "dst" / ("f" + std::to_string(i) + ".txt")), "small");
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/locked.txt"));
    // No part of the file is left behind under its name, although some of it could be written.
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/huge.bin"));
    // The clash is told when it is met, as trying again would not help; that is why it stands
    // before the two files that got a second try.
    EXPECT_EQ(ui.problems,
              (std::vector<std::string>{
                  "コピーできませんでした: " + dst
                      + "clash: コピー元にある[clash]ﾌｫﾙﾀﾞはコピー先にファイルとして"
                        "存在するのでコピーできません。",
                  // Failed files are told after their second try, in the order they were met.
                  "コピーできませんでした: " + dst + "huge.bin: このファイルシステムには大きすぎるファイルです",
                  "コピーできませんでした: " + src + "locked.txt: デバイスの入出力エラーです"}));
    // huge.bin, locked.txt and the clash make three. When going on is off, the same clash ends the
    // walk and counts no failed file.
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{"コピー開始していいですか？",
                                        "処理終了しましたが、3 個のファイルをコピーできませんでした。"}));
}

// A file that fails once (locked for a moment) is tried again at the job's end, and
// copied then, told as nothing but a copy; a full disk still ends the job at once.
TEST_F(RunTest, GoingOnTriesAFailedFileOnceMoreAndStopsAtAFullDisk)
{
    settings.set(Switch::KeepGoing, true);
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/b.txt", "b");
    int opens = 0;
    // The count goes up for a.txt alone, since the path is tested first: its first opening fails
    // and its second succeeds.
    faulty.faults.failOpenRead = [&](const std::string& path) { return path.ends_with("a.txt") && ++opens == 1; };
    EXPECT_EQ(start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    // The first failure is not told, because the second try made up for it.
    EXPECT_TRUE(ui.problems.empty());
    ASSERT_EQ(ui.logWindow.size(), 2u);
    EXPECT_NE(ui.logWindow[0].find("b.txt"), std::string::npos);  // a.txt's line comes with its copy
    EXPECT_NE(ui.logWindow[1].find("a.txt"), std::string::npos);

    // The destination is emptied so that the second run has files to write.
    fs::remove_all(tmp.path() / "dst");
    fs::create_directories(tmp.path() / "dst");
    ui.boxes.clear();
    faulty.faults.failOpenRead = nullptr;
    faulty.faults.writeFailsAfter = 0;  // every write meets a full disk, the records' too
    EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
    // One box for a.txt and none for b.txt: with the disk full the job ends at the first file,
    // although KeepGoing is on.
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{"コピー開始していいですか？",
                                        "書き込み先のディスクがいっぱいです。\n" + dst + "a.txt",
                                        "コピー先のディスクを記録できませんでした。\n"
                                            + session.destinationRecords().path() + ": ディスクがいっぱいです",
                                        "処理終了しましたが、エラーがありました。"}));
}

// A replaced file is kept, with its bytes and date, under the run's folder at the same
// path; on a disk without second names it moves there; a run that replaces nothing keeps
// nothing; a source's own versions folder is never copied.
TEST_F(RunTest, KeptVersionsHoldWhatEachCopyReplaced)
{
    settings.set(Switch::KeepVersions, true);
    const std::int64_t old = localTime(2001, 2, 3);
    // Within this test the name hides the fixture's CopyRun; start() still uses that one.
    const std::string run = "2004-05-06_090807";  // the clock's start of the run
    for (const bool secondNames : {true, false}) {
        SCOPED_TRACE(secondNames ? "hard links" : "no hard links");
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src/a.txt", "new a", localTime(2003, 1, 1));
        writeFile(tmp.path() / "src/sub/b.txt", "new b", localTime(2003, 1, 1));
        writeFile(tmp.path() / "src/.nimbra-versions/x/y.txt", "the source's own");
        writeFile(tmp.path() / "dst/a.txt", "old a", old);
        writeFile(tmp.path() / "dst/sub/b.txt", "old b", old);
        // In the second pass no second name can be made, so the old file has to be moved into the
        // versions folder instead.
        faulty.faults.failLink = [&](const std::string&) { return !secondNames; };
        faulty.faults.failure = os::Failure::AccessDenied;

        // The clock stands still, so both passes and their repeats work with the same folder name;
        // the destination is removed at the top of each pass to start clean.
        EXPECT_EQ(start(), RunOutcome::Completed);
        const fs::path kept = tmp.path() / "dst/.nimbra-versions" / run;
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "new a");
        EXPECT_EQ(readFile(kept / "a.txt"), "old a");
        // Keeping a file must not give it a new date, or it would no longer tell when the old
        // version was from.
        EXPECT_EQ(modifiedOf(kept / "a.txt"), old);
        EXPECT_EQ(readFile(tmp.path() / "dst/sub/b.txt"), "new b");
        EXPECT_EQ(readFile(kept / "sub/b.txt"), "old b");
        // The run's folder alone: the source's own versions, with their folder "x", were left out
        // of the copy.
        EXPECT_EQ(namesIn(tmp.path() / "dst/.nimbra-versions"), std::vector<std::string>{run});
        EXPECT_EQ(namesIn(kept), (std::vector<std::string>{"a.txt", "sub"}));

        // Uses the same folder name as the run before, so anything kept by mistake would show up
        // here or overwrite the old text.
        EXPECT_EQ(start(), RunOutcome::Completed);  // up to date: nothing replaced, nothing kept
        EXPECT_EQ(namesIn(kept), (std::vector<std::string>{"a.txt", "sub"}));
        EXPECT_EQ(readFile(kept / "a.txt"), "old a");
    }
}

// A replacement that cannot finish leaves the old file under its name, kept or not.
TEST_F(RunTest, AReplacementThatFailsWithVersionsOnLeavesTheOldFile)
{
    settings.set(Switch::KeepVersions, true);
    writeFile(tmp.path() / "src/a.txt", "new", localTime(2003, 1, 1));
    writeFile(tmp.path() / "dst/a.txt", "old", localTime(2001, 1, 1));
    // In the first pass neither the link nor the move that would replace it works, so the old file
    // cannot be kept. In the second the link works and a rename is refused.
    for (const char* step : {"link", "rename"}) {
        SCOPED_TRACE(step);
        // The text is compared as a string, because two equal literals need not have the same
        // address.
        faulty.faults.failLink = [&](const std::string&) { return std::string(step) == "link"; };
        faulty.faults.failRename = [&](const std::string& path) { return path.ends_with("a.txt"); };
        EXPECT_EQ(start(), RunOutcome::CompletedWithFailures);
        // Checked after both passes, so the second also starts from the old file that the first
        // had to leave in place.
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "old");
    }
}

// Pruning removes the runs older than the days set from the job's versions folder, and
// nothing else: not a newer run, not a folder of another name, not a file beside them.
TEST_F(RunTest, PruningRemovesOnlyOldRunsOfTheVersionsFolder)
{
    settings.set(Switch::KeepVersions, true);
    // The clock stands at 2004-05-06: the run of 2004-01-01 is 126 days old and goes, the one of
    // 2004-05-01 is 5 days old and stays.
    settings.setText(TextField::VersionDays, "30");
    writeFile(tmp.path() / "src/a.txt", "a");
    const fs::path versions = tmp.path() / "dst/.nimbra-versions";
    writeFile(versions / "2004-01-01_120000/old.txt", "old run");
    writeFile(versions / "2004-01-01_120000/deep/er.txt", "old run");
    writeFile(versions / "2004-05-01_120000/recent.txt", "recent run");
    // Shaped like a run's name, but there is no month 13. A name without a real date has no age,
    // so the folder stays.
    writeFile(versions / "2004-13-01_120000/odd.txt", "no date");
    writeFile(versions / "notes.txt", "the person's own");
    // The name of an old run in the wrong place: it lies beside the versions folder and must
    // survive.
    writeFile(tmp.path() / "dst/2004-01-01_120000/mine.txt", "outside the versions folder");
#ifndef _WIN32
    // Named like an old run but leading to the source. Following it would delete the very files
    // that are being copied.
    fs::create_directory_symlink(tmp.path() / "src", versions / "2004-01-02_120000");
#endif

    EXPECT_EQ(start(), RunOutcome::Completed);
    // This run adds no folder of its own, since a.txt is new at the destination and replaced
    // nothing.
    EXPECT_EQ(namesIn(versions), (std::vector<std::string>{"2004-05-01_120000", "2004-13-01_120000", "notes.txt"}));
    EXPECT_EQ(readFile(tmp.path() / "src/a.txt"), "a");  // a link is removed, never followed
    EXPECT_EQ(readFile(tmp.path() / "dst/2004-01-01_120000/mine.txt"), "outside the versions folder");
}

}  // namespace
}  // namespace nimbra::test
