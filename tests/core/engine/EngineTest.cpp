#include "support/FolderPairTest.h"

#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/common/StagedFile.h"
#include "core/engine/ConfirmCopy.h"
#include "core/engine/CopyEngine.h"
#include "os/Clock.h"
#include "os/Errors.h"
#include "support/FaultyFileSystem.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace nimbra::test {
namespace {

class EngineTest : public FolderPairTest {
protected:
    // The engine as a run builds it, with the run's confirmation.
    CopyEngine makeEngine() { return makeEngine(checkpoints); }
    CopyEngine makeEngine(PendingCheckpoints& pending)
    {
        return CopyEngine(settings, state, faulty, os::systemClock(), ui, session.worker(), pending, runHooks());
    }
    EngineHooks runHooks()
    {
        return {nullptr,
                [this](const ConfirmQuestion& question) {
                    return confirmCopy(settings, state, ui, question, [this] { stopAskingBeforeCopies(settings); });
                },
                nullptr};
    }
    // One job as a run does it: the walk, then the checkpoint that dates the new copies.
    EntryResult search()
    {
        CopyEngine engine = makeEngine();
        EntryResult result = engine.searchFolder(src, dst);
        finishJob(engine);
        return result;
    }
    // The checkpoint at a job's end, which the medium takes.
    static void finishJob(CopyEngine& engine)
    {
        const std::optional<CheckpointFailure> refused = engine.finishDurably();
        EXPECT_FALSE(refused) << refused->error.message();
    }

    // Beside other programs' unwritten data, and without. Windows flushes each copy as it
    // puts it in place and tells no unwritten data: there a checkpoint never flushes the
    // copies one by one.
    static std::vector<bool> busyOrQuiet()
    {
#ifdef _WIN32
        return {false};
#else
        return {false, true};
#endif
    }

    const std::int64_t older = localTime(2004, 5, 1, 18, 0, 0);
    const std::int64_t newer = localTime(2004, 5, 6, 9, 8, 7);
    // A disk that writes a byte a microsecond: where a test says that other programs hold
    // much to write, flushing it all would take longer than flushing the copies alone.
    PendingCheckpoints checkpoints{session.worker(), FlushCosts{1, 0}};
};

TEST_F(EngineTest, SearchCountShowsAfterFirstEntryTenthEntriesAndEnd)
{
    writeFile(tmp.path() / "src/a", "a");
    writeFile(tmp.path() / "src/b", "b");
    writeFile(tmp.path() / "src/s/c", "c");
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(ui.searchCounts, (std::vector<std::int64_t>{1, 5, 7, 8}));
    EXPECT_EQ(state.searchCount, 8);
    EXPECT_EQ(readFile(tmp.path() / "dst/s/c"), "c");
}

TEST_F(EngineTest, EmptyFolderCountsDotEntriesAndLogsNothing)
{
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.searchCount, 2);
    EXPECT_TRUE(ui.logWindow.empty());
}

TEST_F(EngineTest, EventsAreProcessedAfterThe11thAnd21stEntry)
{
    for (int i = 0; i < 23; ++i) {
        writeFile(tmp.path() / "src" / ("f" + std::to_string(i + 10)), "x", older);
        writeFile(tmp.path() / "dst" / ("f" + std::to_string(i + 10)), "x", older);
    }
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(ui.processed, 2);
    EXPECT_EQ(ui.searchCounts, (std::vector<std::int64_t>{1, 10, 20, 25}));
    EXPECT_TRUE(ui.logWindow.empty());
}

TEST_F(EngineTest, FileDecisionsAndTheirLogLines)
{
    writeFile(tmp.path() / "src/newer.txt", std::string(1234, 'n'), newer);
    writeFile(tmp.path() / "dst/newer.txt", "old", older);
    writeFile(tmp.path() / "src/same.txt", "s", older + 1);  // same two-second step
    writeFile(tmp.path() / "dst/same.txt", "d", older);
    writeFile(tmp.path() / "src/older.txt", "s", older);
    writeFile(tmp.path() / "dst/older.txt", "d", newer);
    writeFile(tmp.path() / "src/new.txt", "new", newer);
    state.copyCount = 2;

    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/newer.txt"), std::string(1234, 'n'));
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/newer.txt"), newer);  // the source's own time, odd second kept
    EXPECT_EQ(readFile(tmp.path() / "dst/same.txt"), "d");
    EXPECT_EQ(readFile(tmp.path() / "dst/older.txt"), "d");
    EXPECT_EQ(readFile(tmp.path() / "dst/new.txt"), "new");
    ASSERT_EQ(ui.logWindow.size(), 2u);
    EXPECT_EQ(ui.logWindow[0], "3:" + src + "new.txt,サイズ:3,Date:2004/05/06 9:08:06→" + dst + "new.txt");
    EXPECT_EQ(
        ui.logWindow[1],
        "4:" + src + "newer.txt,サイズ:1234,Date:2004/05/06 9:08:06→" + dst + "newer.txt,Date:2004/05/01 18:00:00");
    EXPECT_EQ(state.copyCount, 4);
    EXPECT_EQ(ui.startedName, "newer.txt");
    EXPECT_EQ(ui.startedSize, 1234);
    EXPECT_EQ(ui.copyCount, 4);
}

// A destination file dated before 1980 is a file all the same, and an older one: it is
// replaced whether new files are wanted or not.
TEST_F(EngineTest, NewFilesNeedNewFileCopyAndAPre1980DestinationIsAnOlderFile)
{
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    writeFile(tmp.path() / "src/b.txt", "b", newer);
    writeFile(tmp.path() / "dst/b.txt", "ancient", localTime(1975, 1, 1));
    settings.set(Switch::NewFileCopy, false);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/a.txt"));
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
    ASSERT_EQ(ui.logWindow.size(), 1u);
    EXPECT_NE(ui.logWindow[0].find("→" + dst + "b.txt,Date:1980/01/01"), std::string::npos) << ui.logWindow[0];

    settings.set(Switch::NewFileCopy, true);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    ASSERT_EQ(ui.logWindow.size(), 2u);
    EXPECT_EQ(ui.logWindow[1].find(",Date:", ui.logWindow[1].find("→")), std::string::npos);
}

// Decisions compare moments in two-second steps and sizes; a FAT destination's dates may
// be an hour off. A newer destination file is left as it is, and told.
TEST_F(EngineTest, DecidesOnMomentsSizesAndTheHourOfFatDisks)
{
    struct Case {
        const char* what;
        std::int64_t destinationOffset;  // seconds after the source's time
        std::string destination;         // its content; the source holds "source"
        bool fat;
        std::optional<FileDecision> decision;  // nothing: copied
    };
    const Case cases[] = {
        {"same moment, same size", 0, "SOURCE", false, FileDecision::UpToDate},
        {"one second older", -1, "SOURCE", false, FileDecision::UpToDate},
        {"two seconds older", -2, "SOURCE", false, std::nullopt},
        {"one second newer", 1, "SOURCE", false, FileDecision::UpToDate},
        {"same moment, other size", 0, "shorter", false, std::nullopt},
        {"two seconds newer", 2, "SOURCE", false, FileDecision::DestinationNewer},
        {"newer, other size", 600, "other", false, FileDecision::DestinationNewer},
        {"an hour older, not FAT", -3600, "SOURCE", false, std::nullopt},
        {"an hour older on FAT", -3600, "SOURCE", true, FileDecision::UpToDate},
        {"an hour newer on FAT", 3601, "SOURCE", true, FileDecision::UpToDate},
        {"an hour and two seconds on FAT", -3602, "SOURCE", true, std::nullopt},
        {"an hour older on FAT, other size", -3600, "other", true, std::nullopt},
    };
    const std::int64_t sourceTime = localTime(2020, 6, 1, 12, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src/a.txt", "SOURCE", sourceTime);
        writeFile(tmp.path() / "dst/a.txt", c.destination, sourceTime + c.destinationOffset);
        if (c.fat)
            faulty.volume = os::Volume{"test", "vfat", true, false};
        else
            faulty.volume.reset();
        ui.decisions.clear();
        ui.logWindow.clear();
        state.copyCount = 0;
        EXPECT_EQ(search(), EntryResult::Done);
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), c.decision ? c.destination : "SOURCE");
        EXPECT_EQ(state.copyCount, c.decision ? 0 : 1);
        if (c.decision == FileDecision::DestinationNewer) {
            ASSERT_EQ(ui.decisions.size(), 1u);  // told even to a front end that lists no decisions
            EXPECT_EQ(ui.decisions[0].first, FileDecision::DestinationNewer);
            EXPECT_TRUE(ui.logWindow.empty());  // no line of the copy log
        }
    }
}

// In the hour that is lived twice when the clocks go back, an edit made in the second
// pass has an earlier local time than the save before it, and still is the newer file.
TEST_F(EngineTest, TheHourLivedTwiceNeverMakesANewerFileLookOlder)
{
    const std::int64_t savedAt0145Summer = 1730612700;   // 2024-11-03 05:45 UTC, 01:45 EDT
    const std::int64_t editedAt0120Winter = 1730614800;  // 2024-11-03 06:20 UTC, 01:20 EST
    writeFile(tmp.path() / "dst/notes.txt", "saved", savedAt0145Summer);
    writeFile(tmp.path() / "src/notes.txt", "edited", editedAt0120Winter);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/notes.txt"), "edited");
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/notes.txt"), editedAt0120Winter);
}

// Two source names that a destination which ignores case makes one file: the second
// fails alone, named with the first, and the walk goes on.
TEST_F(EngineTest, NamesThatDifferOnlyInCaseNeverReplaceEachOther)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold the two source names; the media test has a FAT disk do it";
#endif
    writeFile(tmp.path() / "src/IMG_0001.JPG", "first photo", newer);
    writeFile(tmp.path() / "src/img_0001.jpg", "second photo", newer);
    writeFile(tmp.path() / "src/other.txt", "other", newer);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ui.boxes.clear();
        CopyEngine engine = makeEngine();
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        finishJob(engine);
        EXPECT_EQ(readFile(tmp.path() / "dst/other.txt"), "other");
        EXPECT_EQ(readFile(tmp.path() / "dst/IMG_0001.JPG"), "first photo");
#ifdef _WIN32
        // Windows ignores case: the second photo never takes the first one's place.
        EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"IMG_0001.JPG", "other.txt"}));
        EXPECT_EQ(engine.refusedNames(), 1);
        EXPECT_EQ(ui.boxTexts(),
                  std::vector<std::string>{"コピー先では[" + src + "IMG_0001.JPG]と[" + src
                                           + "img_0001.jpg]が同じファイルになるため、[" + src
                                           + "img_0001.jpg]はコピーしませんでした。"});
#else
        // Where the destination keeps case, both are copied.
        EXPECT_EQ(readFile(tmp.path() / "dst/img_0001.jpg"), "second photo");
        EXPECT_EQ(engine.refusedNames(), 0);
        EXPECT_TRUE(ui.boxes.empty());
#endif
    }
}

TEST_F(EngineTest, DatesFrom2044OnAreNewerThanOlderOnes)
{
    writeFile(tmp.path() / "src/future.txt", "2050", localTime(2050, 1, 1));
    writeFile(tmp.path() / "dst/future.txt", "2040", localTime(2040, 1, 1));
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/future.txt"), "2050");
}

TEST_F(EngineTest, SubfolderRules)
{
    fs::create_directories(tmp.path() / "src/empty");
    writeFile(tmp.path() / "src/deep/er/f.txt", "f");
    writeFile(tmp.path() / u8"src/表/g.txt", "g");

    settings.set(Switch::NewFileCopy, false);  // CreateSubDir checked but not available
    EXPECT_TRUE(settings.on(Switch::CreateSubDir));
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());

    settings.set(Switch::NewFileCopy, true);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/deep/er/f.txt"), "f");
    EXPECT_EQ(readFile(tmp.path() / u8"dst/表/g.txt"), "g");
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/empty"));  // nothing copied into it, so not created

    settings.set(Switch::SubDirCopy, false);
    writeFile(tmp.path() / "src/deep/later.txt", "l");
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/deep/later.txt"));
}

TEST_F(EngineTest, FolderNamedLikeADestinationFileStopsTheWalk)
{
    writeFile(tmp.path() / "src/clash/x.txt", "x");
    writeFile(tmp.path() / "src/z.txt", "z");
    writeFile(tmp.path() / "dst/clash", "file");
    EXPECT_EQ(search(), EntryResult::Failed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(ui.boxes[0].text, "コピー元にある[clash]ﾌｫﾙﾀﾞはコピー先にファイルとして存在するのでコピーできません。");
    EXPECT_TRUE(ui.sounds.empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/z.txt"));  // the walk stopped before it

    settings.set(Switch::SubDirCopy, false);
    settings.set(Switch::SubDirCopy, true);
    settings.set(Switch::NewFileCopy, false);  // no longer in effect: skipped silently
    ui.boxes.clear();
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(EngineTest, DateFilterAtItsDayBoundaryAndBadDay)
{
    writeFile(tmp.path() / "src/on.txt", "on", localTime(2004, 5, 6, 0, 0, 0));
    writeFile(tmp.path() / "src/before.txt", "before", localTime(2004, 5, 5, 23, 59, 58));
    settings.set(Switch::SetDateCheck, true);
    settings.setText(TextField::SetDateY, "2004");
    settings.setText(TextField::SetDateM, "5");
    settings.setText(TextField::SetDateD, "6");
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_TRUE(fs::exists(tmp.path() / "dst/on.txt"));
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/before.txt"));
    ASSERT_EQ(ui.logWindow.size(), 2u);
    EXPECT_EQ(ui.logWindow[0].substr(0, 2), "0:");  // before.txt: refused, logged with the count before it
    EXPECT_EQ(ui.logWindow[1].substr(0, 2), "1:");
    EXPECT_EQ(ui.logWindow[1].substr(ui.logWindow[1].find("Date:")), "Date:2004/05/06→" + dst + "on.txt");

    fs::remove_all(tmp.path() / "dst");
    fs::create_directories(tmp.path() / "dst");
    ui.logWindow.clear();
    settings.setText(TextField::SetDateM, "13");
    settings.setText(TextField::SetDateD, "1");
    try {
        search();
        FAIL() << "no conversion error";
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'2004/13/1' は日付ではありません");
    }
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());
    EXPECT_TRUE(ui.logWindow.empty());
}

TEST_F(EngineTest, FilterDayBefore1980LetsEveryFilePass)
{
    writeFile(tmp.path() / "src/a.txt", "a", localTime(2050, 1, 1));
    writeFile(tmp.path() / "src/b.txt", "b", localTime(1990, 1, 1));
    settings.set(Switch::SetDateCheck, true);
    settings.setText(TextField::SetDateY, "1970");
    settings.setText(TextField::SetDateM, "01");
    settings.setText(TextField::SetDateD, "01");
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 2);
}

TEST(FilterDayTest, ReadsDaysAndRefusesOthers)
{
    EXPECT_EQ(parseFilterDay("2004/05/06"), FileDate::fromDay(2004, 5, 6));
    EXPECT_EQ(parseFilterDay(" 2004/5/6 "), FileDate::fromDay(2004, 5, 6));
    EXPECT_EQ(parseFilterDay("04/5/6"), FileDate::fromDay(2004, 5, 6));
    EXPECT_EQ(parseFilterDay("4/5/6"), FileDate::fromDay(2004, 5, 6));
    EXPECT_EQ(parseFilterDay("0099/01/01"), FileDate{});  // the year 99, as written: before any file
    EXPECT_EQ(parseFilterDay("099/01/01"), FileDate{});
    EXPECT_EQ(parseFilterDay("2200/1/1"), FileDate{});
    for (const char* bad : {"2004/13/1", "2004/2/30", "2004/5//", "//", "2004/5/6/7", "date", "2004/05", "2004/5/x"})
        EXPECT_THROW(parseFilterDay(bad), PlatformError) << bad;
    EXPECT_EQ(parseFilterDay("2000/2/29"), FileDate::fromDay(2000, 2, 29));
    EXPECT_THROW(parseFilterDay("1900/2/29"), PlatformError);
}

TEST_F(EngineTest, ProgressOfSmallAndTenBlockFiles)
{
    writeFile(tmp.path() / "src/small", std::string(10000, 's'));
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(ui.processed, 0);
    EXPECT_EQ(ui.gaugeRepaints, (std::vector<int>{0}));
    EXPECT_EQ(ui.gauge, 100);

    fs::remove(tmp.path() / "src/small");
    writeFile(tmp.path() / "src/tenblocks", std::string(65537, 't'));
    ui = RecordingUi();
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(ui.processed, 1);
    EXPECT_EQ(ui.gaugeRepaints, (std::vector<int>{0, 125}));
    EXPECT_EQ(readFile(tmp.path() / "dst/tenblocks"), std::string(65537, 't'));
}

TEST_F(EngineTest, LargeFileKeepsProgressRhythmOfEightKilobyteBlocks)
{
    const std::int64_t size = 3 * 1024 * 1024 + 5;  // 385 blocks and the final empty read: 386
    std::string content(size, '\0');
    for (std::int64_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7 + i / 4096);
    writeFile(tmp.path() / "src/big.bin", content, newer);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(ui.processed, 38);
    EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), content);
    EXPECT_EQ(ui.gaugeRepaints.front(), 0);
    EXPECT_EQ(ui.gaugeRepaints[1], 3);       // round(10 * 8192 / size * 100)
    EXPECT_EQ(ui.gaugeRepaints.back(), 99);  // block 380; the end sets 100 without a repaint
    EXPECT_EQ(ui.gauge, 100);
}

// Each look at the steady clock is `step` later than the one before, from any thread (a
// checkpoint looks at it on the worker while the walk goes on).
class SteppingClock : public FixedClock {
public:
    explicit SteppingClock(std::int64_t step) : FixedClock(0), step_(step) {}
    std::int64_t steadyMicroseconds() override { return now_ += step_; }

private:
    std::int64_t step_;
    std::atomic<std::int64_t> now_ = 0;
};

TEST_F(EngineTest, SpansFollowTheMeasuredSpeedAndProgressStaysBlockExact)
{
    const std::string payload(8 << 20, 'x');
    struct Case {
        std::int64_t microsPerLook;
        std::size_t smallest, largest;
    } cases[] = {
        {100'000, 64 * 1024, 64 * 1024},  // a slow stick: every span at the floor
        {1, 64 * 1024, 1024 * 1024},      // a fast disk: they grow to the ceiling
    };
    std::vector<std::vector<int>> repaints;
    for (const Case& c : cases) {
        fs::remove_all(tmp.path() / "dst");
        fs::create_directories(tmp.path() / "dst");
        writeFile(tmp.path() / "src/big.bin", payload, newer);
        SteppingClock clock(c.microsPerLook);
        ui.gaugeRepaints.clear();
        faulty.counts = {};
        CopyEngine engine(settings, state, faulty, clock, ui, session.worker(), checkpoints, {});
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        EXPECT_EQ(faulty.counts.smallestSpan, c.smallest);
        EXPECT_EQ(faulty.counts.largestSpan, c.largest);
        EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), payload);
        repaints.push_back(ui.gaugeRepaints);
    }
    // The gauge moves every tenth block of 8192 bytes, whatever the spans were.
    EXPECT_EQ(repaints[0], repaints[1]);
    EXPECT_GT(repaints[0].size(), 90u);
}

TEST_F(EngineTest, ZeroLengthFileIsCopiedWithItsDate)
{
    writeFile(tmp.path() / "src/empty", "", newer);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_TRUE(fs::exists(tmp.path() / "dst/empty"));
    EXPECT_EQ(fs::file_size(tmp.path() / "dst/empty"), 0u);
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/empty"), newer);
    EXPECT_EQ(state.copyCount, 1);
    EXPECT_EQ(ui.gauge, 100);
}

struct FailureCase {
    const char* name;
    std::function<void(os::FaultyFileSystem::Faults&, const fs::path& root)> arrange;
    EntryResult result;
    Sound sound;
    const char* cause;  // the box's first line; the second names the file
    bool namesTheSource = false;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class EngineFailureTest : public EngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineFailureTest, LeavesOldFileAndNoPartialFile)
{
    const FailureCase& c = GetParam();
    const std::string payload(200000, 'p');
    writeFile(tmp.path() / "src/a.bin", payload, newer);
    writeFile(tmp.path() / "dst/a.bin", "old", older);
    writeFile(tmp.path() / "src/b.bin", "after", newer);
    c.arrange(faulty.faults, tmp.path());

    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.bin"), "old");
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"a.bin"});  // b.bin not reached
    ASSERT_EQ(ui.sounds.size(), 1u);
    EXPECT_EQ(ui.sounds[0], c.sound);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, std::string(c.cause) + "\n" + (c.namesTheSource ? src : dst) + "a.bin");
    ASSERT_EQ(ui.logWindow.size(), 1u);  // the failed file is logged all the same
    EXPECT_EQ(ui.logWindow[0].substr(0, 2), "0:");
}

const char* const kFull = "書き込み先のディスクがいっぱいです。";
const char* const kUnreadableIo = "コピーもとファイルが読み込めません: デバイスの入出力エラーです";
const char* const kSwapped = "コピーもとファイルが読み込めません: 調べた後でほかのファイルに置き換わりました";

// The first line of each box names the cause the system gave; "the destination disk is
// full" only when it is.
INSTANTIATE_TEST_SUITE_P(
    Faults, EngineFailureTest,
    ::testing::Values(
        FailureCase{"SourceCannotBeOpened",
                    [](auto& f, auto&) {
                        f.failOpenRead = [](auto&) { return true; };
                        f.failure = os::Failure::InputOutput;
                    },
                    EntryResult::Failed, Sound::Default, kUnreadableIo, true},
        FailureCase{"ReadFailsMidway",
                    [](auto& f, auto&) {
                        f.readFailsAfter = 100000;
                        f.failure = os::Failure::InputOutput;
                    },
                    EntryResult::Failed, Sound::Default, kUnreadableIo, true},
        FailureCase{"DestinationCannotBeCreated", [](auto& f, auto&) { f.failCreate = [](auto&) { return true; }; },
                    EntryResult::WriteFailed, Sound::Warning, kFull},
        FailureCase{"DiskFullMidway", [](auto& f, auto&) { f.writeFailsAfter = 100000; }, EntryResult::WriteFailed,
                    Sound::Warning, kFull},
        FailureCase{"ReplaceFails", [](auto& f, auto&) { f.failRename = [](auto&) { return true; }; },
                    EntryResult::WriteFailed, Sound::Warning, kFull},
        FailureCase{"ReadOnlyDestination",
                    [](auto&, const fs::path& root) {
                        fs::permissions(root / "dst/a.bin",
                                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                        fs::perm_options::remove);
                    },
                    EntryResult::WriteFailed, Sound::Warning, "ファイルへのアクセスが拒否されました"},
        FailureCase{"ReadOnlyMedium",
                    [](auto& f, auto&) {
                        f.failCreate = [](auto&) { return true; };
                        f.failure = os::Failure::ReadOnlyMedium;
                    },
                    EntryResult::WriteFailed, Sound::Warning, "書き込み禁止のメディアです"},
        FailureCase{"FileTooLargeForTheMedium",
                    [](auto& f, auto&) {
                        f.writeFailsAfter = 100000;
                        f.failure = os::Failure::FileTooLarge;
                    },
                    EntryResult::WriteFailed, Sound::Warning, "このファイルシステムには大きすぎるファイルです"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name the destination cannot hold fails that file alone: the box names it with the
// reason, the old file stays, and the walk goes on to the next.
TEST_F(EngineTest, NameTheDestinationCannotHoldFailsThatFileOnly)
{
    writeFile(tmp.path() / "src/a.bin", "new", newer);
    writeFile(tmp.path() / "dst/a.bin", "old", older);
    writeFile(tmp.path() / "src/b.bin", "after", newer);
    faulty.faults.failRename = [](const std::string& path) { return path.ends_with("a.bin"); };
    faulty.faults.failure = os::Failure::NameNotAllowed;
    CopyEngine engine = makeEngine();
    EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
    EXPECT_EQ(engine.refusedNames(), 1);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.bin"), "old");
    EXPECT_EQ(readFile(tmp.path() / "dst/b.bin"), "after");
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{"この名前はここでは使えません\n" + dst + "a.bin"});
    ASSERT_EQ(ui.decisions.size(), 2u);
    EXPECT_EQ(ui.decisions[0].first, FileDecision::Failed);
    EXPECT_EQ(ui.decisions[1].first, FileDecision::Copied);
}

TEST_F(EngineTest, NewFileThatFailsOrIsAbortedLeavesNothing)
{
    writeFile(tmp.path() / "src/a.bin", std::string(300000, 'a'), newer);
    faulty.faults.writeFailsAfter = 100000;
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kFull + ("\n" + dst) + "a.bin"});
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());

    faulty.faults.writeFailsAfter = -1;
    ui.onProcessEvents = [&] { state.stop.request(); };
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());
    EXPECT_EQ(ui.logWindow.back(), "Aborted!");
}

// A large file's spans move on a thread of their own: a failure or a stop among them
// still ends the copy with its box and reason, and leaves the old file as it was.
TEST_F(EngineTest, LargeFileEndingMidwayLeavesTheOldFile)
{
    writeFile(tmp.path() / "src/a.bin", std::string(4 << 20, 'a'), newer);
    writeFile(tmp.path() / "dst/a.bin", "old", older);
    faulty.faults.readFailsAfter = 3 << 20;
    faulty.faults.failure = os::Failure::InputOutput;
    EXPECT_EQ(search(), EntryResult::Failed);
    faulty.faults.readFailsAfter = -1;
    faulty.faults.writeFailsAfter = 3 << 20;
    faulty.faults.failure = os::Failure::FileTooLarge;
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(ui.boxTexts(),
              (std::vector<std::string>{kUnreadableIo + ("\n" + src) + "a.bin",
                                        "このファイルシステムには大きすぎるファイルです\n" + dst + "a.bin"}));
    faulty.faults.writeFailsAfter = -1;
    ui.onProcessEvents = [&] { state.stop.request(); };
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(ui.logWindow.back(), "Aborted!");
    session.worker().waitForAll(ui);  // what the stop left running
    EXPECT_EQ(readFile(tmp.path() / "dst/a.bin"), "old");
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"a.bin"});
}

TEST_F(EngineTest, DestinationFolderOfTheFilesNameFailsWithDiskFullBox)
{
    writeFile(tmp.path() / "src/a", "a");
    fs::create_directories(tmp.path() / "dst/a");
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{"ファイルへのアクセスが拒否されました\n" + dst + "a"});
    EXPECT_EQ(faulty.counts.creates, 0);
}

// The folders of a copy are made when it needs them; one that cannot be, because a file
// stands in the destination's path, fails the copy with the reason, also for a folder
// further down.
TEST_F(EngineTest, DestinationFolderThatCannotBeMadeFailsWithTheReason)
{
    writeFile(tmp.path() / "src/sub/b.txt", "b", newer);
    writeFile(tmp.path() / "file", "x");
    const std::string blocked = tmp.folder("file/dst");
    CopyEngine engine = makeEngine();
    EXPECT_EQ(engine.searchFolder(src, blocked), EntryResult::Failed);
    EXPECT_EQ(ui.boxTexts(),
              std::vector<std::string>{"ファイル名の指定が間違っています\n" + blocked + "sub" + kSeparator + "b.txt"});
}

TEST_F(EngineTest, AbortAtAChosenBlockKeepsOldFile)
{
    writeFile(tmp.path() / "src/a.bin", std::string(400000, 'n'), newer);
    writeFile(tmp.path() / "dst/a.bin", "old", older);
    int calls = 0;
    ui.onProcessEvents = [&] {
        if (++calls == 2)
            state.stop.request();  // the stop button, after block 20
    };
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.bin"), "old");
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(ui.sounds, std::vector<Sound>{Sound::Warning});
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(ui.logWindow.size(), 2u);
    EXPECT_EQ(ui.logWindow[1], "Aborted!");
    EXPECT_EQ(state.copyCount, 0);
}

TEST_F(EngineTest, AbortBeforeTheTransferTouchesNothing)
{
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    state.stop.request();
    EXPECT_EQ(search(), EntryResult::Aborted);  // noticed as the walk begins
    EXPECT_TRUE(ui.events.empty());

    state.stop.clear();
    auto engine = CopyEngine(settings, state, faulty, os::systemClock(), ui, session.worker(), checkpoints,
                             {nullptr,
                              [&](const ConfirmQuestion&) {
                                  state.stop.request();
                                  return true;
                              },
                              nullptr});
    settings.set(Switch::CopyCheck, true);
    EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Failed);
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());
    EXPECT_EQ(ui.logWindow.back(), "Aborted!");
    EXPECT_TRUE(ui.sounds.empty());
}

TEST_F(EngineTest, ConfirmationAnswers)
{
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    writeFile(tmp.path() / "src/b.txt", "b", newer);
    writeFile(tmp.path() / "src/c.txt", "c", newer);
    writeFile(tmp.path() / "dst/b.txt", "old", older);
    settings.set(Switch::CopyCheck, true);
    settings.set(Switch::OWCheck, false);
    ui.confirmAnswers = {ConfirmAnswer::Skip, ConfirmAnswer::YesToAll};
    EXPECT_EQ(search(), EntryResult::Done);
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_FALSE(ui.questions[0].overwrite);
    EXPECT_EQ(ui.questions[0].fileName, "a.txt");
    EXPECT_TRUE(ui.questions[1].overwrite);
    EXPECT_EQ(ui.questions[1].destinationSize, 3);
    EXPECT_EQ(state.currentFileName, "b.txt");
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/a.txt"));
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
    EXPECT_EQ(readFile(tmp.path() / "dst/c.txt"), "c");  // no question after "yes to all"
    EXPECT_FALSE(settings.on(Switch::CopyCheck));
    EXPECT_FALSE(settings.enabled(Control::OWCheck));

    // With OWCheck on, only overwrites ask; the abort answer stops the walk.
    fs::remove_all(tmp.path() / "dst");
    fs::create_directories(tmp.path() / "dst");
    writeFile(tmp.path() / "dst/b.txt", "old", older);
    settings.set(Switch::CopyCheck, true);
    settings.set(Switch::OWCheck, true);
    ui.questions.clear();
    ui.confirmAnswers = {ConfirmAnswer::Abort};
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_TRUE(state.stop.requested());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].fileName, "b.txt");
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "old");
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");

    // Of many files of one name only the folder tells which is meant. The stopped job's
    // checkpoint ends first, as a run waits for it.
    session.worker().block([&] { return session.worker().idle(); });
    writeFile(tmp.path() / "src/2024/03/b.txt", "b", newer);
    writeFile(tmp.path() / "dst/2024/03/b.txt", "old", older);
    settings.set(Switch::SubDirCopy, true);
    state.stop.clear();
    ui.questions.clear();
    ui.confirmAnswers = {ConfirmAnswer::Skip, ConfirmAnswer::Skip, ConfirmAnswer::Skip};
    EXPECT_EQ(search(), EntryResult::Done);
    ASSERT_GE(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions.front().pathInJob, (fs::path("2024") / "03" / "b.txt").string());
    EXPECT_EQ(ui.questions.front().fileName, "b.txt");
    EXPECT_EQ(ui.questions.back().pathInJob, "b.txt");
}

TEST_F(EngineTest, LinksLoopsSpecialFilesAndDestinationInsideSource)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX only, and making links on Windows needs a privilege";
#else
    writeFile(tmp.path() / "src/real.txt", "r");
    writeFile(tmp.path() / "src/sub/x.txt", "x");
    fs::create_directory_symlink("..", tmp.path() / "src/sub/back");  // leads back to src
    fs::create_symlink("missing", tmp.path() / "src/dangling");
    fs::create_symlink("real.txt", tmp.path() / "src/link.txt");
    ASSERT_EQ(::mkfifo((tmp.path() / "src/fifo").c_str(), 0644), 0);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"link.txt", "real.txt", "sub"}));
    EXPECT_EQ(namesIn(tmp.path() / "dst/sub"), std::vector<std::string>{"x.txt"});
    EXPECT_EQ(readFile(tmp.path() / "dst/link.txt"), "r");
    EXPECT_EQ(ui.logWindow.size(), 3u);

    // A destination inside its source is not walked as source.
    std::string inner = src + "backup/";
    fs::create_directories(inner);
    ui.logWindow.clear();
    EXPECT_EQ(makeEngine().searchFolder(src, inner), EntryResult::Done);
    EXPECT_EQ(namesIn(tmp.path() / "src/backup"), (std::vector<std::string>{"link.txt", "real.txt", "sub"}));
    EXPECT_FALSE(fs::exists(tmp.path() / "src/backup/backup"));
#endif
}

TEST_F(EngineTest, LinksInTheDestinationAreReplacedNeverFollowed)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#else
    writeFile(tmp.path() / "src/a.txt", "new a", newer);
    writeFile(tmp.path() / "src/dangling.txt", "new d", newer);
    writeFile(tmp.path() / "src/sub/s.txt", "new s", newer);
    writeFile(tmp.path() / "elsewhere/real.txt", "old", older);
    fs::create_directories(tmp.path() / "elsewhere/sub");
    fs::create_symlink(tmp.path() / "elsewhere/real.txt", tmp.path() / "dst/a.txt");
    fs::create_symlink(tmp.path() / "nowhere/x", tmp.path() / "dst/dangling.txt");
    fs::create_symlink(tmp.path() / "elsewhere/sub", tmp.path() / "dst/sub");

    EXPECT_EQ(search(), EntryResult::Failed);  // the link where a folder is needed stops the walk, as a file there does
    EXPECT_FALSE(fs::is_symlink(tmp.path() / "dst/a.txt"));
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "new a");
    EXPECT_EQ(readFile(tmp.path() / "elsewhere/real.txt"), "old");
    EXPECT_FALSE(fs::is_symlink(tmp.path() / "dst/dangling.txt"));
    EXPECT_EQ(readFile(tmp.path() / "dst/dangling.txt"), "new d");
    EXPECT_FALSE(fs::exists(tmp.path() / "nowhere"));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "dst/sub"));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere/sub"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "コピー元にある[sub]ﾌｫﾙﾀﾞはコピー先にファイルとして存在するのでコピーできません。");
#endif
}

TEST_F(EngineTest, DestinationFolderGivenAsALinkIsFollowed)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#else
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    fs::create_directories(tmp.path() / "real");
    fs::create_symlink(tmp.path() / "real", tmp.path() / "alias");
    CopyEngine engine = makeEngine();
    EXPECT_EQ(engine.searchFolder(src, tmp.folder("alias")), EntryResult::Done);
    finishJob(engine);
    EXPECT_EQ(readFile(tmp.path() / "real/a.txt"), "a");
#endif
}

TEST_F(EngineTest, CopiesAndMadeFoldersTakeTheSourcesPermissionsLessTheUmask)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps a read-only attribute, not permission bits";
#else
    writeFile(tmp.path() / "src/private.txt", "p", newer);
    writeFile(tmp.path() / "src/script.sh", "s", newer);
    writeFile(tmp.path() / "src/setuid", "u", newer);
    writeFile(tmp.path() / "src/closed/f.txt", "f", newer);
    writeFile(tmp.path() / "dst/private.txt", "old", older);
    ::chmod((tmp.path() / "src/private.txt").c_str(), 0600);
    ::chmod((tmp.path() / "dst/private.txt").c_str(), 0644);
    ::chmod((tmp.path() / "src/script.sh").c_str(), 0755);
    ::chmod((tmp.path() / "src/setuid").c_str(), 04755);
    ::chmod((tmp.path() / "src/closed").c_str(), 0700);
    const mode_t umask = ::umask(022);

    EXPECT_EQ(search(), EntryResult::Done);
    ::umask(umask);
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(tmp.path() / "dst/private.txt"), 0600u);  // a replacement is no wider than its source
    EXPECT_EQ(modeOf(tmp.path() / "dst/script.sh"), 0755u);
    EXPECT_EQ(modeOf(tmp.path() / "dst/setuid"), 0755u);
    EXPECT_EQ(modeOf(tmp.path() / "dst/closed"), 0700u);
#endif
}

TEST_F(EngineTest, CopiesKeepTheSourcesTimeToTheNanosecond)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps times in 100 ns steps";
#else
    writeFile(tmp.path() / "src/a.txt", "a");
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(newer), 123456789}};
    ::utimensat(AT_FDCWD, (tmp.path() / "src/a.txt").c_str(), times, 0);
    EXPECT_EQ(search(), EntryResult::Done);
    struct stat st {};
    ::stat((tmp.path() / "dst/a.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, newer);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 1);  // the second run finds it up to date
#endif
}

// Beside another program's unwritten megabytes a checkpoint flushes the copies one by one,
// else the whole file system: either way a refused flush leaves the provisional dates.
TEST_F(EngineTest, NewCopiesCarryAnOlderThanAnySourceDateUntilTheirDataIsOnTheMedium)
{
    for (const bool busy : busyOrQuiet()) {
        SCOPED_TRACE(busy ? "beside other programs' writes" : "quiet");
        fs::remove_all(tmp.path() / "dst");
        faulty.unwritten = busy ? std::int64_t{1} << 30 : -1;
        writeFile(tmp.path() / "src/a.txt", "a", newer);
        writeFile(tmp.path() / "src/b.txt", "b", newer);
        writeFile(tmp.path() / "dst/b.txt", "old", older);
        faulty.counts = {};
        CopyEngine engine = makeEngine();
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        // As a power cut before the checkpoint leaves them: the new copy looks older than its source.
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer - 2);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/b.txt"), newer);  // a replacement was synced before it took the name
        faulty.faults.failFlush = [](auto&) { return true; };
        const std::optional<CheckpointFailure> refused = engine.finishDurably();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->error, os::Failure::DiskFull);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer - 2);
        EXPECT_EQ(faulty.counts.flushes, busy ? 0 : 1);
        EXPECT_EQ(faulty.counts.fileFlushes, busy ? 1 : 0);

        state.copyCount = 0;
        faulty.faults.failFlush = nullptr;
        faulty.counts = {};
        EXPECT_EQ(search(), EntryResult::Done);  // the next run copies it again and dates it
        EXPECT_EQ(state.copyCount, 1);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer);
        // That copy replaced a file, so it was flushed before it took the name: only the
        // name is left to flush.
        EXPECT_EQ(faulty.counts.flushes, busy ? 0 : 1);
        EXPECT_EQ(faulty.counts.entryFlushes, busy ? 1 : 0);
    }
}

TEST_F(EngineTest, LeftoversOfAKilledRunAreRemovedAndNeverCopied)
{
    const std::string leftover = ".nimbra-0123456789abcdef.part";
    writeFile(tmp.path() / "src/a.txt", "new", newer);
    writeFile(tmp.path() / "src" / leftover, "half", newer);
    writeFile(tmp.path() / "dst/a.txt", "old", older);
    writeFile(tmp.path() / "dst" / leftover, "half", older);
    writeFile(tmp.path() / "dst/.nimbra-notours.part", "keep", older);
    fs::create_directories(tmp.path() / "dst/.nimbra-00000000000000ff.part");  // not a file: stays
    // Staging folders: a killed run's goes with its files; one a running program still
    // writes in stays, and so does one holding anything else.
    const std::string staged = ".nimbra-00000000000000aa.staging";
    const std::string held = ".nimbra-00000000000000cc.staging";
    const std::string foreign = ".nimbra-00000000000000dd.staging";
    writeFile(tmp.path() / "src" / staged / "b.txt", "staged", newer);
    writeFile(tmp.path() / "dst" / staged / leftover, "half", older);
    // A file named by a second name alone keeps its temporary name there until the job ends.
    writeFile(tmp.path() / "dst/named.txt", "named", older);
    fs::create_hard_link(tmp.path() / "dst/named.txt", tmp.path() / "dst" / staged / ".nimbra-00000000000000bb.part");
    writeFile(tmp.path() / "dst" / foreign / "mine.txt", "mine", older);
    fs::create_directories(tmp.path() / "dst" / held);
    std::error_code error;
    std::string heldName;
    TemporaryNames names;
    const auto heldFolder = faulty.openFolder(nativeText(tmp.path() / "dst" / held), error);
    ASSERT_TRUE(heldFolder) << error.message();
    const auto writing = names.create(*heldFolder, 0600, heldName, error);
    ASSERT_TRUE(writing) << error.message();

    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(
        namesIn(tmp.path() / "dst"),
        (std::vector<std::string>{".nimbra-00000000000000cc.staging", ".nimbra-00000000000000dd.staging",
                                  ".nimbra-00000000000000ff.part", ".nimbra-notours.part", "a.txt", "named.txt"}));
    EXPECT_EQ(readFile(tmp.path() / "dst/named.txt"), "named");
    EXPECT_EQ(namesIn(tmp.path() / "dst" / held), std::vector<std::string>{heldName});
    EXPECT_EQ(namesIn(tmp.path() / "dst" / foreign), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(state.copyCount, 1);
    EXPECT_TRUE(isTemporaryName(leftover));
    EXPECT_FALSE(isTemporaryName(".nimbra-0123456789ABCDEF.part"));
    EXPECT_TRUE(isStagingFolderName(staged));
    EXPECT_FALSE(isStagingFolderName(leftover));
}

TEST_F(EngineTest, UnnamedFileThatCannotBeNamedFallsBackToATemporaryName)
{
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    writeFile(tmp.path() / "src/b.txt", "b", newer);
    faulty.faults.failLinkUnnamed = [](auto&) { return true; };
    faulty.faults.failure = os::Failure::FileNotFound;  // as where /proc is missing
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
    EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(ui.boxes.empty());
}

// Another program makes a file at a new file's name while it is copied, however the copy
// is named: that file stays as it is, the copy fails alone and leaves nothing behind.
TEST_F(EngineTest, ANewFileNeverReplacesAFileMadeAtItsNameMeanwhile)
{
    struct Case {
        const char* what;
        std::function<void()> arm;
    };
    const Case cases[] = {
        {"an unnamed file linked in place", [] {}},
        {"under a temporary name",
         [&] {
             faulty.faults.failLinkUnnamed = [](auto&) { return true; };
             faulty.faults.failure = os::Failure::FileNotFound;  // as where /proc is missing
         }},
        {"moved ahead of the walk",
         [&] {
             settings.setText(TextField::RemoteWorkers, "8");
             faulty.volume = os::Volume{"server:/backup", "fuse.sshfs", false, true};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src/a.txt", "ours", newer);
        writeFile(tmp.path() / "src/b.txt", "b", newer);
        fs::create_directories(tmp.path() / "dst");
        ui.boxes.clear();
        ui.decisions.clear();
        c.arm();
        faulty.beforeNaming = [&](const std::string& path) {
            if (path.ends_with("a.txt"))
                writeFile(tmp.path() / "dst/a.txt", "theirs", older);
        };
        CopyEngine engine = makeEngine();
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        session.worker().block([this] { return session.worker().idle(); });
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "theirs");
        EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
        EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(engine.refusedNames(), 1);
        EXPECT_EQ(ui.boxTexts(),
                  std::vector<std::string>{
                      "コピーしている間にコピー先に同じ名前のファイルができたので、そのファイルは残しました\n" + dst
                      + "a.txt"});
        faulty.beforeNaming = nullptr;
        faulty.faults = {};
    }
}

TEST_F(EngineTest, UnlistedFoldersAreToldAndTheWalkGoesOn)
{
    writeFile(tmp.path() / "src/a/x.txt", "x", newer);
    writeFile(tmp.path() / "src/b/y.txt", "y", newer);
    faulty.faults.failList = [&](const std::string& path) { return path == src + "a" + kSeparator; };
    faulty.faults.failure = os::Failure::AccessDenied;
    CopyEngine engine = makeEngine();
    EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
    EXPECT_EQ(engine.unlistedFolders(), 1);
    EXPECT_EQ(readFile(tmp.path() / "dst/b/y.txt"), "y");
    ASSERT_FALSE(ui.logWindow.empty());
    EXPECT_EQ(ui.logWindow[0],
              "フォルダ[" + src + "a" + kSeparator + "]が読めません: ファイルへのアクセスが拒否されました");
}

TEST_F(EngineTest, PathsLongerThanTheSystemsLimitAreWalked)
{
#ifdef _WIN32
    GTEST_SKIP() << "no current folder past MAX_PATH on Windows; Win32LayerTest copies deep trees by long paths";
#endif
    std::string relative;
    for (int level = 0; level < 24; ++level)
        relative += std::string(200, static_cast<char>('a' + level % 26)) + kSeparator;
    // Made from handles, since the whole path is too long for the system to take.
    fs::path cwd = fs::current_path();
    fs::current_path(tmp.path() / "src");
    std::string step;
    for (int level = 0; level < 24; ++level) {
        step = std::string(200, static_cast<char>('a' + level % 26));
        fs::create_directory(step);
        fs::current_path(step);
    }
    std::ofstream("deep.txt") << "deep";
    fs::current_path(cwd);
    ASSERT_GT((src + relative).size(), 4096u);

    CopyEngine engine = makeEngine();
    EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
    finishJob(engine);
    EXPECT_EQ(engine.unlistedFolders(), 0);
    EXPECT_EQ(state.copyCount, 1);  // the file is new to the destination, whatever its date
    ASSERT_EQ(ui.logWindow.size(), 1u);
    EXPECT_NE(ui.logWindow[0].find(dst + relative + "deep.txt"), std::string::npos);
    fs::remove_all(tmp.path() / "src");  // the temporary folder's removal takes paths
    fs::current_path(tmp.path() / "dst");
    for (int level = 0; level < 24; ++level)
        fs::current_path(std::string(200, static_cast<char>('a' + level % 26)));
    EXPECT_EQ(readFile("deep.txt"), "deep");
    fs::current_path(cwd);
}

TEST_F(EngineTest, ASourceSwappedAfterTheDecisionIsNotCopied)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX only";
#else
    writeFile(tmp.path() / "src/a.txt", "decided", newer);
    writeFile(tmp.path() / "src/b.txt", "b", newer);
    // Between the decision and the copy, a.txt becomes a FIFO.
    faulty.faults.failOpenRead = [&](const std::string& path) {
        if (path == src + "a.txt" && !fs::is_fifo(tmp.path() / "src/a.txt")) {
            fs::remove(tmp.path() / "src/a.txt");
            ::mkfifo((tmp.path() / "src/a.txt").c_str(), 0644);
        }
        return false;
    };
    EXPECT_EQ(search(), EntryResult::Failed);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kSwapped + ("\n" + src) + "a.txt"});
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());
#endif
}

TEST_F(EngineTest, SparseSourcesStaySparse)
{
#ifdef _WIN32
    GTEST_SKIP() << "sparse files are copied whole on Windows";
#else
    const fs::path sparse = tmp.path() / "src/sparse.img";
    fs::create_directories(sparse.parent_path());
    {
        std::ofstream out(sparse, std::ios::binary);
        out.seekp(64 << 20);
        out << "end";
        out.seekp(1 << 20);
        out << "middle";
    }
    setModified(sparse, newer);
    struct stat st {};
    ::stat(sparse.c_str(), &st);
    if (st.st_blocks * 512 >= st.st_size)
        GTEST_SKIP() << "this file system keeps no holes";
    EXPECT_EQ(search(), EntryResult::Done);
    const fs::path copy = tmp.path() / "dst/sparse.img";
    EXPECT_EQ(readFile(copy), readFile(sparse));
    ::stat(copy.c_str(), &st);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
#endif
}

TEST_F(EngineTest, SourceDatedOutsideTheWindowIsCopiedOnce)
{
    writeFile(tmp.path() / "src/epoch.txt", "e", 0);
    setModified(tmp.path() / "src/epoch.txt", 86400);  // 1970
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 1);
    EXPECT_EQ(search(), EntryResult::Done);  // the copy took the date the comparison uses
    EXPECT_EQ(state.copyCount, 1);
}

// A copy that a power cut left empty keeps its provisional date, which must compare older
// than its source whatever the source's date: at the epoch, before 1980 or just after.
TEST_F(EngineTest, AProvisionalDateIsOlderThanItsSourceWhateverTheSourcesDate)
{
    for (const std::int64_t sourceTime : {std::int64_t{0}, localTime(1979, 6, 1), localTime(1980, 1, 1, 0, 0, 1),
                                          localTime(1980, 1, 1, 0, 0, 3), newer}) {
        SCOPED_TRACE(sourceTime);
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src/a.txt", "data", sourceTime);
        {
            CopyEngine engine = makeEngine();
            EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
            faulty.faults.failFlush = [](auto&) { return true; };  // the power goes before the checkpoint
            EXPECT_TRUE(engine.finishDurably());
            faulty.faults.failFlush = nullptr;
        }
        const std::int64_t provisional = modifiedOf(tmp.path() / "dst/a.txt");
        writeFile(tmp.path() / "dst/a.txt", "", provisional);  // what the disk kept of it
        state.copyCount = 0;
        EXPECT_EQ(search(), EntryResult::Done);
        EXPECT_EQ(state.copyCount, 1);
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "data");
        EXPECT_EQ(search(), EntryResult::Done);  // and then it is up to date
        EXPECT_EQ(state.copyCount, 1);
    }
}

// A log or a download written to while it is copied leaves a copy that may be neither its
// old nor its new content: that copy must not carry the date read before the copy.
TEST_F(EngineTest, ASourceWrittenToWhileItIsCopiedIsToldAndCopiedAgain)
{
    const std::string told = "[" + src + "a.txt]はコピー中に変更されました。次回もう一度コピーします。";
    for (const auto& [replacing, remote] : {std::pair{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(::testing::Message() << (replacing ? "replacing" : "new") << (remote ? ", remote" : ""));
        faulty.volume = os::Volume{"server:/backup", remote ? "nfs4" : "ext4", false, remote};
        fs::remove_all(tmp.path() / "dst");
        if (replacing)
            writeFile(tmp.path() / "dst/a.txt", "old", older);
        writeFile(tmp.path() / "src/a.txt", "first", newer);
        writeFile(tmp.path() / "src/b.txt", "b", newer);
        ui.warnings.clear();
        ui.logWindow.clear();
        bool appended = false;
        faulty.onSpan = [&] {  // a.txt, the first file copied, grows under the copy
            if (!std::exchange(appended, true))
                std::ofstream(tmp.path() / "src/a.txt", std::ios::app) << " and more";
        };
        EXPECT_EQ(search(), EntryResult::Done);
        faulty.onSpan = nullptr;
        EXPECT_EQ(ui.warnings, std::vector<std::string>{told});
        EXPECT_EQ(std::count(ui.logWindow.begin(), ui.logWindow.end(), told), 1);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer - 2);  // after the checkpoint too
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/b.txt"), newer);

        setModified(tmp.path() / "src/a.txt", newer);  // even dated as it was read before
        state.copyCount = 0;
        EXPECT_EQ(search(), EntryResult::Done);
        EXPECT_EQ(state.copyCount, 1);
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "first and more");
        EXPECT_EQ(search(), EntryResult::Done);
        EXPECT_EQ(state.copyCount, 1);
        EXPECT_EQ(ui.warnings.size(), 1u);
        state.copyCount = 0;
    }
}

// Beside other programs' unwritten data a checkpoint takes the way that was seen to be
// cheaper: the whole file system where its flush was fast, the copies alone where it was
// slow; until it has seen one, the whole file system, which tells its speed.
TEST_F(EngineTest, BesideOtherProgramsWritesACheckpointTakesTheCheaperFlush)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows flushes each copy as it puts it in place";
#endif
    struct Case {
        const char* disk;
        double bytesPerMicrosecond;
        bool copiesAlone;
    } cases[] = {{"not seen yet", 0, false}, {"fast", 1e9, false}, {"slow", 1, true}};
    faulty.unwritten = std::int64_t{1} << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk);
        fs::remove_all(tmp.path() / "dst");
        writeFile(tmp.path() / "src/a.txt", "a", newer);
        PendingCheckpoints pending(session.worker(), FlushCosts{c.bytesPerMicrosecond, 0});
        faulty.counts = {};
        CopyEngine engine = makeEngine(pending);
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        EXPECT_FALSE(engine.finishDurably());
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer);
        EXPECT_EQ(faulty.counts.flushes, c.copiesAlone ? 0 : 2);
        EXPECT_EQ(faulty.counts.fileFlushes, c.copiesAlone ? 1 : 0);
    }
}

// A checkpoint within a job flushes once: the dates it set go to the medium with the next
// one's flush, the job's last checkpoint flushes them at once.
TEST_F(EngineTest, CheckpointsWithinAJobLeaveTheirDatesToTheNextFlush)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(tmp.path() / "src" / name, name, newer);
    faulty.counts = {};
    {
        SteppingClock slow(5'000'000);  // a checkpoint after every file
        CopyEngine engine(settings, state, faulty, slow, ui, session.worker(), checkpoints, runHooks());
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        // The last one may still be going on beside the walk.
        EXPECT_FALSE(checkpoints.wait(ui));
        EXPECT_EQ(faulty.counts.flushes, 3);
        finishJob(engine);
    }
    EXPECT_EQ(faulty.counts.flushes, 4);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(modifiedOf(tmp.path() / "dst" / name), newer);
}

// A checkpoint goes on beside the walk until the next one is due: a medium that refuses it
// stops the walk then, and every copy made since the last checkpoint that went through
// keeps its provisional date, so the next run copies each of them again.
TEST_F(EngineTest, ACheckpointRefusedBesideTheWalkStopsItAtTheNextOneAndItsCopiesAreMadeAgain)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        writeFile(tmp.path() / "src" / name, name, newer);
    std::atomic<int> flushes = 0;
    faulty.faults.failFlush = [&](auto&) { return ++flushes == 1; };
    {
        SteppingClock slow(5'000'000);  // a checkpoint after every file
        CopyEngine engine(settings, state, faulty, slow, ui, session.worker(), checkpoints, runHooks());
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Failed);
        finishJob(engine);
    }
    faulty.faults.failFlush = nullptr;
    const std::vector<std::string> left = namesIn(tmp.path() / "dst");
    EXPECT_EQ(left.size(), 2u) << "the file of the refused checkpoint and the one after it";
    for (const std::string& name : left)
        EXPECT_EQ(modifiedOf(tmp.path() / "dst" / name), newer - 2) << name;
    state.copyCount = 0;
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 5);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        EXPECT_EQ(modifiedOf(tmp.path() / "dst" / name), newer) << name;
}

// Between a copy and its checkpoint another program may put its own file at the name.
TEST_F(EngineTest, ACheckpointDatesOnlyTheFilesItWrote)
{
    for (const bool busy : busyOrQuiet()) {
        SCOPED_TRACE(busy ? "beside other programs' writes" : "quiet");
        fs::remove_all(tmp.path() / "dst");
        faulty.unwritten = busy ? std::int64_t{1} << 30 : -1;
        writeFile(tmp.path() / "src/a.txt", "a", newer);
        writeFile(tmp.path() / "src/b.txt", "b", newer);
        CopyEngine engine = makeEngine();
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        writeFile(tmp.path() / "other.txt", "another program's", older);
        fs::rename(tmp.path() / "other.txt", tmp.path() / "dst/a.txt");
        finishJob(engine);
        EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "another program's");
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), older);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/b.txt"), newer);
    }
}

// Where a flush of the whole file system may not reach the server, every copy is flushed
// before it takes its name, and so carries its own date at once; a local disk flushes only
// the files that replace others, and dates the new ones at the checkpoint.
TEST_F(EngineTest, OnARemoteDiskEachCopyIsFlushedAndDatedBeforeItIsNamed)
{
    struct Case {
        bool remote;
        bool destinationThere;  // else the run makes it
        std::int64_t syncs;
    } cases[] = {{false, true, 1}, {true, true, 3}, {true, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.remote << c.destinationThere);
        fs::remove_all(tmp.path() / "dst");
        if (c.destinationThere)
            writeFile(tmp.path() / "dst/c.txt", "old", older);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeFile(tmp.path() / "src" / name, name, newer);
        faulty.volume = os::Volume{"server:/backup", c.remote ? "nfs4" : "ext4", false, c.remote};
        faulty.counts = {};
        CopyEngine engine = makeEngine();
        EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
        EXPECT_EQ(faulty.counts.syncs, c.syncs);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), c.remote ? newer : newer - 2);
        finishJob(engine);
        EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer);
    }
    EXPECT_TRUE(ui.warnings.empty());
}

// A network disk's client keeps what a large copy wrote cached, and frees it all when the
// copy's temporary name goes: there the pages go span by span as the copy is written.
TEST_F(EngineTest, OnARemoteDiskALargeCopyLetsGoOfItsPagesAsItIsWritten)
{
    const std::string content(3 * (1 << 20) + 5, 'x');
    writeFile(tmp.path() / "src/big.bin", content, newer);
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        fs::remove_all(tmp.path() / "dst");
        faulty.volume = os::Volume{"server:/backup", remote ? "fuse.sshfs" : "ext4", false, remote};
        faulty.counts = {};
        EXPECT_EQ(search(), EntryResult::Done);
        EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), content);
        if (remote)
            EXPECT_GE(faulty.counts.releases, 2);
        else
            EXPECT_EQ(faulty.counts.releases, 0);
    }
}

// Some FUSE file systems set a file's time again as they close it: the checkpoint finds the
// dates set at once gone and dates the copies by name.
TEST_F(EngineTest, OnARemoteDiskThatRedatesFilesAsItClosesThemTheCheckpointDatesThemByName)
{
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    writeFile(tmp.path() / "src/b.txt", "b", newer);
    writeFile(tmp.path() / "dst/b.txt", "old", older);
    faulty.volume = os::Volume{"fat-through-fuse", "fuse.fat", true, true};
    faulty.faults.datesKept = os::FaultyFileSystem::DatesKept::NotWhileWritten;
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/a.txt"), newer);
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/b.txt"), newer);
    EXPECT_TRUE(ui.warnings.empty());
}

// A folder the run has just made holds what the run put there and nothing else: on a
// remote disk it is not listed, and its new files are looked up by no name.
TEST_F(EngineTest, OnARemoteDiskTheFoldersARunMakesAreNeverListed)
{
    settings.set(Switch::SubDirCopy, true);
    writeFile(tmp.path() / "src/a.txt", "a", newer);
    writeFile(tmp.path() / "src/sub/b.txt", "b", newer);
    for (int i = 0; i < 20; ++i)
        writeFile(tmp.path() / "src/sub/deeper" / ("f" + std::to_string(i)), std::to_string(i), newer);
    fs::create_directories(tmp.path() / "dst");
    faulty.volume = os::Volume{"server:/backup", "fuse.sshfs", false, true};
    faulty.counts = {};
    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 22);
    EXPECT_EQ(faulty.counts.lists, 4);  // the three source folders and the destination's root
    // The roots, each folder's file system, the few dates a checkpoint reads back: none a copy.
    EXPECT_LE(faulty.counts.status, 10);
    EXPECT_EQ(readFile(tmp.path() / "dst/sub/deeper/f19"), "19");
}

// Some disks take a date and keep another. Each checkpoint reads a few back and the job
// tells it once, whichever way the dates went.
TEST_F(EngineTest, ADiskThatDoesNotKeepDatesIsToldOncePerJob)
{
    const std::string warning = "コピー先[" + dst + "]のディスクはファイルの日付を保持しません。";
    struct Case {
        os::FaultyFileSystem::DatesKept kept;
        std::string consequence;
    } cases[] = {
        // The copies keep their provisional dates: older than their sources.
        {os::FaultyFileSystem::DatesKept::NotByName, "コピーしたファイルは毎回変更されたように見え"},
        // They keep the time they were written: newer than their sources.
        {os::FaultyFileSystem::DatesKept::None, "コピーしたファイルはコピー元より新しく見え"},
    };
    for (const Case& c : cases) {
        fs::remove_all(tmp.path() / "dst");
        fs::remove_all(tmp.path() / "src");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeFile(tmp.path() / "src" / name, name, newer);
        faulty.faults.datesKept = c.kept;
        ui.warnings.clear();
        ui.logWindow.clear();
        {
            SteppingClock slow(5'000'000);  // a checkpoint after every file
            CopyEngine engine(settings, state, faulty, slow, ui, session.worker(), checkpoints, runHooks());
            EXPECT_EQ(engine.searchFolder(src, dst), EntryResult::Done);
            finishJob(engine);
        }
        ASSERT_EQ(ui.warnings.size(), 1u);
        EXPECT_EQ(ui.warnings[0].rfind(warning + c.consequence, 0), 0u) << ui.warnings[0];
        EXPECT_NE(ui.warnings[0].find("停電に対する保護"), std::string::npos);
        EXPECT_EQ(std::count(ui.logWindow.begin(), ui.logWindow.end(), ui.warnings[0]), 1);
        writeFile(tmp.path() / "src/d.txt", "d", newer);
        search();  // the next job tells it again
        EXPECT_EQ(ui.warnings.size(), 2u);
    }
}

// On a network disk each look-up by name is a trip over the wire: there each destination
// folder is read once, and the decisions are the ones that look-ups by name give.
TEST_F(EngineTest, OnARemoteDiskEachDestinationFolderIsReadOnceWithTheSameDecisions)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#endif
    settings.set(Switch::SubDirCopy, true);
    struct Outcome {
        std::vector<std::string> copied;
        std::string linkTarget, replacedLink, edited, deep;
        std::int64_t lookUps = 0;
    };
    auto runOn = [&](bool remote) {
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        for (const char* name : {"same.txt", "older.txt", "edited.txt", "link.txt", "sub/deep.txt"})
            writeFile(tmp.path() / "src" / name, "source", newer);
        writeFile(tmp.path() / "src/fresh.txt", "fresh", newer);
        writeFile(tmp.path() / "src/CASE.txt", "upper", newer);
        writeFile(tmp.path() / "dst/same.txt", "source", newer);
        writeFile(tmp.path() / "dst/older.txt", "old", older);
        writeFile(tmp.path() / "dst/edited.txt", "edited in the backup", newer + 3600);
        writeFile(tmp.path() / "dst/target.txt", "the link's own", older);
        fs::create_symlink("target.txt", tmp.path() / "dst/link.txt");
        writeFile(tmp.path() / "dst/case.txt", "lower", older);
        writeFile(tmp.path() / "dst/sub/deep.txt", "old", older);
        faulty.volume = os::Volume{"server:/backup", remote ? "fuse.sshfs" : "ext4", false, remote};
        faulty.counts = {};
        ui.decisions.clear();
        EXPECT_EQ(search(), EntryResult::Done);
        Outcome outcome;
        for (const auto& [decision, line] : ui.decisions)
            if (decision == FileDecision::Copied)
                outcome.copied.push_back(line.substr(line.find("src/"), line.find(',') - line.find("src/")));
        outcome.linkTarget = readFile(tmp.path() / "dst/target.txt");
        outcome.replacedLink =
            fs::is_symlink(tmp.path() / "dst/link.txt") ? "link" : readFile(tmp.path() / "dst/link.txt");
        outcome.edited = readFile(tmp.path() / "dst/edited.txt");
        outcome.deep = readFile(tmp.path() / "dst/sub/deep.txt");
        outcome.lookUps = faulty.counts.status;
        return outcome;
    };
    const Outcome local = runOn(false);
    const Outcome remote = runOn(true);
    EXPECT_EQ(remote.copied, local.copied);
    EXPECT_EQ(local.copied.size(), 5u);  // older, link, fresh, CASE (its own name here), deep
    for (const Outcome& o : {local, remote}) {
        EXPECT_EQ(o.linkTarget, "the link's own") << "a link is replaced, never written through";
        EXPECT_EQ(o.replacedLink, "source");
        EXPECT_EQ(o.edited, "edited in the backup");
        EXPECT_EQ(o.deep, "source");
    }
    EXPECT_GE(local.lookUps, 9);
    EXPECT_LE(remote.lookUps, local.lookUps - 5) << "the listing answers for the plain names";
}

TEST_F(EngineTest, UpToDateTreeCostsOneLookupPerSidePerFile)
{
    const int folders = 200, perFolder = 100;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < perFolder; ++i) {
            std::string rel = "d" + std::to_string(f) + "/f" + std::to_string(i);
            writeFile(tmp.path() / "src" / rel, "", older);
            writeFile(tmp.path() / "dst" / rel, "", older);
        }
    }
    const std::int64_t entries = folders * perFolder + folders;
    for (bool remote : {false, true}) {
        faulty.volume = os::Volume{"server:/backup", remote ? "nfs4" : "ext4", false, remote};
        faulty.counts = {};
        EXPECT_EQ(search(), EntryResult::Done);
        if (remote) {
            // Both sides listed, each entry looked up by its listing alone.
            EXPECT_EQ(faulty.counts.listed, 2 * entries);
            EXPECT_LE(faulty.counts.status, 2);  // the two roots
        } else {
            EXPECT_EQ(faulty.counts.listed, entries);      // source side: the listing's own look-up
            EXPECT_LE(faulty.counts.status, entries + 2);  // destination side, and the two roots
        }
        EXPECT_EQ(faulty.counts.opens, 0);
        EXPECT_TRUE(ui.logWindow.empty());
    }
}

// A folder the job makes holds only what the job puts there: on any disk its files are
// decided without a look-up each (on a local disk a missing name is searched for through
// the whole folder).
TEST_F(EngineTest, FoldersTheJobMakesAreNotSearchedForTheirNames)
{
    settings.set(Switch::SubDirCopy, true);
    const int folders = 4, perFolder = 25;
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        fs::create_directories(tmp.path() / "dst");
        for (int f = 0; f < folders; ++f)
            for (int i = 0; i < perFolder; ++i)
                writeFile(tmp.path() / "src" / ("d" + std::to_string(f)) / ("f" + std::to_string(i)), "x", newer);
        faulty.volume = os::Volume{"server:/backup", remote ? "nfs4" : "ext4", false, remote};
        faulty.counts = {};
        EXPECT_EQ(search(), EntryResult::Done);
        // The roots, the folders in the root that was there, and a few dates read back.
        EXPECT_LT(faulty.counts.status, perFolder) << "no look-up for each file";
        EXPECT_EQ(namesIn(tmp.path() / "dst/d3").size(), static_cast<std::size_t>(perFolder));
    }
}

// What a walk over a remote destination showed and left, for comparing the files moved
// ahead by a pool with the files copied one after another.
struct RemoteWalk {
    std::vector<std::string> logWindow;
    std::vector<std::string> boxes;
    std::vector<std::string> problems;
    std::vector<Sound> sounds;
    std::int64_t copies = 0;
    std::vector<std::string> tree;  // each file as "path=content@date", temporary files too
    bool operator==(const RemoteWalk&) const = default;
};

class FilesAheadTest : public EngineTest {
protected:
    // Walks once more over fresh folders on a remote destination with `workers` files at once.
    RemoteWalk walkRemote(const std::string& workers, EntryResult expected)
    {
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        for (const char* name :
             {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "a6.txt", "sub/b1.txt", "sub/b2.txt", "z.txt"})
            writeFile(tmp.path() / "src" / name, std::string("bytes of ") + name, newer);
        writeFile(tmp.path() / "src/big.bin", std::string((1 << 20) + 5, 'b'), newer);
        writeFile(tmp.path() / "src/same.txt", "same", older);
        writeFile(tmp.path() / "dst/same.txt", "same", older);
        writeFile(tmp.path() / "src/replaced.txt", "new", newer);
        writeFile(tmp.path() / "dst/replaced.txt", "old", older);
        settings.setText(TextField::RemoteWorkers, workers);
        faulty.volume = os::Volume{"server:/backup", "fuse.sshfs", false, true};
        ui.logWindow.clear();
        ui.boxes.clear();
        ui.problems.clear();
        ui.sounds.clear();
        state.copyCount = 0;
        state.stop.clear();
        EXPECT_EQ(search(), expected);
        session.worker().block([this] { return session.worker().idle(); });
        RemoteWalk walk{ui.logWindow, {}, ui.problems, ui.sounds, state.copyCount, {}};
        for (const RecordingUi::Box& box : ui.boxes)
            walk.boxes.push_back(box.text);
        for (const auto& entry : fs::recursive_directory_iterator(tmp.path() / "dst")) {
            if (entry.is_regular_file())
                walk.tree.push_back(fs::relative(entry.path(), tmp.path() / "dst").generic_string() + "="
                                    + readFile(entry.path()) + "@" + std::to_string(modifiedOf(entry.path())));
        }
        std::sort(walk.tree.begin(), walk.tree.end());
        return walk;
    }
};

// Files completing out of the order they were handed on are named, counted and logged in
// walk order all the same, dated at the checkpoint, and mixed with what the walk copies
// itself (a large file, a replaced one) as one worker would have them.
TEST_F(FilesAheadTest, FilesThatCompleteOutOfOrderAreToldAndDatedInWalkOrder)
{
    const RemoteWalk oneByOne = walkRemote("1", EntryResult::Done);

    std::mutex mutex;
    std::condition_variable othersMoved;
    std::set<std::string> moved;
    std::vector<std::string> order;
    faulty.onSpanFrom = [&](const std::string& path) {
        std::unique_lock lock(mutex);
        const std::string name = fs::path(path).filename().string();
        // The first file waits for five others: a safety bound keeps a fault from hanging the test.
        if (name == "a1.txt")
            othersMoved.wait_for(lock, std::chrono::seconds(20), [&] { return moved.size() >= 5; });
        if (moved.insert(name).second)
            order.push_back(name);
        othersMoved.notify_all();
    };
    const RemoteWalk ahead = walkRemote("8", EntryResult::Done);
    faulty.onSpanFrom = nullptr;

    ASSERT_FALSE(order.empty());
    EXPECT_NE(order.front(), "a1.txt") << "the first file completed after later ones";
    EXPECT_EQ(ahead, oneByOne);
    EXPECT_EQ(ahead.copies, 11);
    const std::string expectedTree = "a1.txt=bytes of a1.txt@" + std::to_string(newer);
    EXPECT_EQ(ahead.tree.front(), expectedTree) << "the final date, after the checkpoint";
}

// A failure with later files in flight tells the same as one worker does and leaves the
// same destination: the later files' temporary files discarded, the old files kept.
TEST_F(FilesAheadTest, AFailureWithFilesInFlightTellsAndLeavesWhatOneWorkerDoes)
{
    struct Case {
        const char* what;
        std::function<void()> arm;
        EntryResult expected;
    };
    const Case cases[] = {
        {"a full disk at a file's name",
         [&] { faulty.faults.failRename = [](const std::string& path) { return path.ends_with("a3.txt"); }; },
         EntryResult::Failed},
        {"a full disk at the first bytes", [&] { faulty.faults.writeFailsAfter = 4; }, EntryResult::Failed},
        {"a refused name, going on",
         [&] {
             settings.set(Switch::KeepGoing, true);
             faulty.faults.failure = os::Failure::AccessDenied;
             faulty.faults.failRename = [](const std::string& path) { return path.ends_with("a3.txt"); };
         },
         EntryResult::Done},
        {"an unreadable source, going on",
         [&] {
             settings.set(Switch::KeepGoing, true);
             faulty.faults.failure = os::Failure::InputOutput;
             faulty.faults.readFailsAfter = 3;
         },
         EntryResult::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RemoteWalk> walks;
        for (const char* workers : {"1", "8"}) {
            faulty.faults = {};
            settings.set(Switch::KeepGoing, false);
            c.arm();
            walks.push_back(walkRemote(workers, c.expected));
        }
        faulty.faults = {};
        EXPECT_EQ(walks[1], walks[0]);
        EXPECT_FALSE(walks[1].logWindow.empty() && walks[1].boxes.empty()) << "the failure is told";
        for (const std::string& file : walks[1].tree)
            EXPECT_FALSE(isTemporaryName(fs::path(file.substr(0, file.find('='))).filename().string())) << file;
        if (c.expected == EntryResult::Failed) {
            EXPECT_NE(
                std::find(walks[1].tree.begin(), walks[1].tree.end(), "replaced.txt=old@" + std::to_string(older)),
                walks[1].tree.end())
                << "a file the walk had not reached keeps its old content";
        }
    }
}

// A stop with several files in flight names no file after the one it stops: those named
// are whole and logged, the one stopped is logged as stopped, nothing temporary is left.
TEST_F(FilesAheadTest, AStopWithFilesInFlightLeavesOnlyWholeFilesInWalkOrder)
{
    faulty.onSpanFrom = [&](const std::string& path) {
        if (path.ends_with("a4.txt"))
            state.stop.request();
    };
    const RemoteWalk walk = walkRemote("8", EntryResult::Failed);
    faulty.onSpanFrom = nullptr;

    const std::vector<std::string> walkOrder = {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "a6.txt"};
    std::size_t named = 0;
    while (named < walkOrder.size() && fs::exists(tmp.path() / "dst" / walkOrder[named])) {
        EXPECT_EQ(readFile(tmp.path() / "dst" / walkOrder[named]), "bytes of " + walkOrder[named]);
        ++named;
    }
    EXPECT_LE(named, 3u) << "a4.txt was under way when the stop came";
    for (std::size_t later = named; later < walkOrder.size(); ++later)
        EXPECT_FALSE(fs::exists(tmp.path() / "dst" / walkOrder[later])) << walkOrder[later];
    EXPECT_FALSE(fs::exists(tmp.path() / "dst/sub")) << "the walk went no further";
    EXPECT_EQ(walk.copies, static_cast<std::int64_t>(named));
    ASSERT_EQ(walk.logWindow.size(), named + 2);
    EXPECT_NE(walk.logWindow[named].find(walkOrder[named]), std::string::npos);
    EXPECT_TRUE(walk.logWindow.back() == texts::text(texts::Id::LogAbortedShown)
                || walk.logWindow.back() == texts::text(texts::Id::LogAborted));
    EXPECT_EQ(walk.sounds, std::vector<Sound>{Sound::Warning});
    for (const std::string& file : walk.tree)
        EXPECT_EQ(file.find(".nimbra-"), std::string::npos) << file;
}

// New files are created in staging folders of their own at the destination's root, away
// from the folders they are named in, and renamed across; the staging folders go at the
// job's end. Where a rename cannot cross (another file system mounted inside the
// destination), the file is written once more under a temporary name in its own folder:
// the walk shows and leaves what one worker does. Where a file is named by a second name,
// its temporary name goes with the staging folders.
TEST_F(FilesAheadTest, NewFilesAreStagedAwayFromTheirFoldersAndFallBackWhereARenameCannotCross)
{
    const RemoteWalk oneByOne = walkRemote("1", EntryResult::Done);
    const std::string root = nativeText(tmp.path() / "dst") + faulty.separator();
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> across;  // renames that cannot cross
        std::size_t inOwnFolders;                             // creates in the folders the files are named in
        bool bySecondName = false;  // the file system refuses a rename that keeps a taken name
    };
    // The walk writes big.bin and replaced.txt in their own folders itself; a rename that
    // cannot cross costs a create in the file's own folder.
    const Case cases[] = {
        {"renames that cross", nullptr, 2},
        {"one folder on another mount", [](const std::string& path) { return path.find("sub") != std::string::npos; },
         4},
        {"no rename crosses", [](const std::string&) { return true; }, 11},
        {"names given as second names", nullptr, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::vector<std::string> creates;  // the folders new files were created in
        faulty.faults = {};
        faulty.faults.failCreate = [&](const std::string& folder) {
            const std::lock_guard lock(mutex);
            creates.push_back(folder);
            return false;
        };
        faulty.faults.failRenameAcross = c.across;
        faulty.faults.namesBySecondName = c.bySecondName;
        const RemoteWalk ahead = walkRemote("8", EntryResult::Done);
        faulty.faults = {};
        EXPECT_EQ(ahead, oneByOne);
        EXPECT_EQ(namesIn(tmp.path() / "dst"),
                  (std::vector<std::string>{"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "a6.txt", "big.bin",
                                            "replaced.txt", "same.txt", "sub", "z.txt"}))
            << "no staging folder is left";
        std::size_t staged = 0;
        for (const std::string& folder : creates) {
            const std::string first =
                folder.substr(root.size(), folder.find(faulty.separator(), root.size()) - root.size());
            staged += isStagingFolderName(first) ? 1 : 0;
        }
        EXPECT_GE(staged, 9u) << "a1..a6, b1, b2 and z are staged first";
        EXPECT_EQ(creates.size() - staged, c.inOwnFolders);
    }
}

// Subfolders read ahead of the walk give the decisions that folders read as the walk
// enters them give, each folder read once; one that cannot be listed is looked up name by
// name as before, and one of another case met before is read afresh.
TEST_F(FilesAheadTest, SubfoldersReadAheadGiveTheDecisionsOfFoldersReadInTurn)
{
    struct Seen {
        std::vector<std::string> logWindow;
        std::int64_t lists = 0;
        bool operator==(const Seen&) const = default;
    };
    auto walkTree = [&](const char* workers) {
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        for (int f = 0; f < 12; ++f) {
            const fs::path folder = "d" + std::to_string(f + 10);
            writeFile(tmp.path() / "src" / folder / "same.txt", "same", older);
            writeFile(tmp.path() / "dst" / folder / "same.txt", "same", older);
            writeFile(tmp.path() / "src" / folder / "newer.txt", "newer", newer);
            writeFile(tmp.path() / "dst" / folder / "newer.txt", "old", older);
            writeFile(tmp.path() / "dst" / folder / "deep/kept.txt", "kept", older);
        }
        writeFile(tmp.path() / "dst/only-in-dst/x.txt", "x", older);
        settings.setText(TextField::RemoteWorkers, workers);
        faulty.volume = os::Volume{"server:/backup", "nfs4", false, true};
        const std::string unlisted = nativeText(tmp.path() / "dst/d13") + faulty.separator();
        faulty.faults.failList = [unlisted](const std::string& path) { return path == unlisted; };
        faulty.counts = {};
        ui.logWindow.clear();
        state.copyCount = 0;
        EXPECT_EQ(search(), EntryResult::Done);
        session.worker().block([this] { return session.worker().idle(); });
        faulty.faults = {};
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(readFile(tmp.path() / "dst" / ("d" + std::to_string(f + 10)) / "newer.txt"), "newer");
        return Seen{ui.logWindow, faulty.counts.lists};
    };
    const Seen inTurn = walkTree("1");
    const Seen ahead = walkTree("8");
    EXPECT_EQ(ahead.logWindow, inTurn.logWindow);
    EXPECT_EQ(inTurn.logWindow.size(), 12u);
    // Each folder is read once, and so are those only the destination holds (only-in-dst
    // and the eleven listed "deep"), read ahead for nothing.
    EXPECT_EQ(ahead.lists, inTurn.lists + 12);
}

}  // namespace
}  // namespace nimbra::test
