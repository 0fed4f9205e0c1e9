#include "support/FolderPairTest.h"

#include "core/common/CopySettings.h"
#include "core/run/CopyRun.h"
#include "os/Errors.h"
#include "support/FaultyFileSystem.h"

#include <mutex>

namespace nimbra::test {
namespace {

// Runs over the real disk behind fault injection, with the read-back switched on, and
// records which copies were read back.
class ReadBackTest : public FolderPairTest {
protected:
    ReadBackTest() : run(session, ui)
    {
        settings.setText(TextField::SourceFolder, nativeText(tmp.path() / "src"));
        settings.setText(TextField::DestFolder, nativeText(tmp.path() / "dst"));
        settings.set(Switch::Verify, true);
        faulty.onReadBack = [this](const std::string& path) {
            std::lock_guard lock(mutex_);
            readBack_.push_back(path);
        };
    }

    // The copies read back so far, once the worker has let go of them.
    std::vector<std::string> readBack()
    {
        run.finishBackgroundWork();
        std::lock_guard lock(mutex_);
        return readBack_;
    }

    CopyRun run;
    std::mutex stopMutex_;
    std::vector<std::string> stoppedAt_;

private:
    std::mutex mutex_;
    std::vector<std::string> readBack_;
};

// A file of several spans moves on the worker and is hashed there; small ones on the
// interface thread. Each is read back once, named while it is, and nothing fails.
TEST_F(ReadBackTest, HonestCopiesReadBackAndTheRunCompletes)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/empty.txt", "");
    writeFile(tmp.path() / "src/sub/big.bin", std::string(3 << 20, 'b') + "end");
    EXPECT_EQ(run.start(), RunOutcome::Completed);
    EXPECT_EQ(readBack(),
              (std::vector<std::string>{dst + "a.txt", dst + "empty.txt", dst + nativeText("sub/big.bin")}));
    EXPECT_TRUE(ui.problems.empty());
    EXPECT_EQ(ui.boxTexts().back(), "処理終了しました。");
    const auto shown = std::find(ui.events.begin(), ui.events.end(), "file " + dst + nativeText("sub/big.bin"));
    EXPECT_NE(shown, ui.events.end());
}

TEST_F(ReadBackTest, NothingIsReadBackWithTheSwitchOffOrInADryRun)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    run.setDryRun(true);
    EXPECT_EQ(run.start(), RunOutcome::Completed);
    run.setDryRun(false);
    settings.set(Switch::Verify, false);
    EXPECT_EQ(run.start(), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp.path() / "dst/a.txt"), "a");
    EXPECT_TRUE(readBack().empty());
}

struct ReadBackFault {
    const char* name;
    std::function<void(os::FaultyFileSystem&)> arrange;
    std::vector<std::string> problems;  // "{dst}" stands for the destination folder
    std::string end;
};

void PrintTo(const ReadBackFault& c, std::ostream* os) { *os << c.name; }

class ReadBackFaultTest : public ReadBackTest, public ::testing::WithParamInterface<ReadBackFault> {
protected:
    std::string withDestination(std::string text) const
    {
        for (auto at = text.find("{dst}"); at != std::string::npos; at = text.find("{dst}"))
            text.replace(at, 5, dst);
        return text;
    }
};

// A copy that reads back otherwise than its source, or not at all, is a failed file,
// told in the log, as a problem and at the end, whatever the walk does with failures;
// the next run copies it again, and only it.
TEST_P(ReadBackFaultTest, FailsTheFileAndTheNextRunCopiesItAgain)
{
    const ReadBackFault& c = GetParam();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(tmp.path() / "src" / name, std::string("content of ") + name);
    c.arrange(faulty);
    EXPECT_EQ(run.start(), RunOutcome::CompletedWithFailures);
    std::vector<std::string> problems;
    for (const std::string& line : c.problems)
        problems.push_back(withDestination(line));
    EXPECT_EQ(ui.problems, problems);
    for (const std::string& problem : problems)
        EXPECT_NE(std::find(ui.logWindow.begin(), ui.logWindow.end(), problem), ui.logWindow.end()) << problem;
    EXPECT_EQ(ui.boxTexts().back(), withDestination(c.end));
    EXPECT_EQ(exitStatusOf(RunOutcome::CompletedWithFailures), 1);

    faulty.faults = {};
    ui.problems.clear();
    EXPECT_EQ(run.start(), RunOutcome::Completed);
    EXPECT_EQ(state.copyCount, static_cast<std::int32_t>(problems.size()));
    EXPECT_TRUE(ui.problems.empty());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(readFile(tmp.path() / "dst" / name), std::string("content of ") + name);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadBackFaultTest,
    ::testing::Values(
        ReadBackFault{
            "OneAltered",
            [](auto& fs) { fs.faults.alterReadBack = [](const std::string& p) { return p.ends_with("b.txt"); }; },
            {"[{dst}b.txt]を読み返すと、コピー元と違っていました。次回もう一度コピーします。"},
            "処理終了しましたが、[{dst}b.txt]"
            "は読み返してもコピー元と同じだと確かめられませんでした。次回もう一度コピーします。"},
        ReadBackFault{
            "TwoAltered",
            [](auto& fs) { fs.faults.alterReadBack = [](const std::string& p) { return !p.ends_with("b.txt"); }; },
            {"[{dst}a.txt]を読み返すと、コピー元と違っていました。次回もう一度コピーします。",
             "[{dst}c.txt]を読み返すと、コピー元と違っていました。次回もう一度コピーします。"},
            "処理終了しましたが、2 個のファイルは読み返してもコピー元と同じだと確かめられませんでした "
            "([{dst}a.txt] ほか)。次回もう一度コピーします。"},
        ReadBackFault{"Unreadable",
                      [](auto& fs) {
                          fs.faults.failure = os::Failure::InputOutput;
                          fs.faults.failOpenRead = [](const std::string& p) {
                              return p.ends_with(std::string("dst") + kSeparator + "c.txt");
                          };
                      },
                      {"[{dst}c.txt]を読み返せませんでした: デバイスの入出力エラーです。次回もう一度コピーします。"},
                      "処理終了しましたが、[{dst}c.txt]"
                      "は読み返してもコピー元と同じだと確かめられませんでした。次回もう一度コピーします。"}));

// The copy itself changed on the disk after it was written: a replaced file, which got
// its final date at once, and a large one, hashed on the worker.
TEST_F(ReadBackTest, ACopyChangedOnTheDiskIsCopiedAgain)
{
    const std::string content = std::string(3 << 20, 'n') + "new";
    writeFile(tmp.path() / "src/big.bin", content, localTime(2004, 5, 1));
    writeFile(tmp.path() / "dst/big.bin", "old", localTime(2003, 1, 1));
    faulty.onReadBack = [&](const std::string& path) {
        if (!path.ends_with("big.bin"))
            return;
        std::fstream copy(tmp.path() / "dst/big.bin", std::ios::in | std::ios::out | std::ios::binary);
        copy.seekp(1000);
        copy.put('X');
    };
    EXPECT_EQ(run.start(), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(ui.problems,
              (std::vector<std::string>{"[" + dst
                                        + "big.bin]を読み返すと、コピー元と違っていました。"
                                          "次回もう一度コピーします。"}));
    faulty.onReadBack = nullptr;
    EXPECT_EQ(run.start(), RunOutcome::Completed);
    EXPECT_EQ(state.copyCount, 1);
    EXPECT_EQ(readFile(tmp.path() / "dst/big.bin"), content);
}

// On a remote disk new files move ahead of the walk on the worker's pool: they are hashed
// there, and read back after their checkpoint as any other copy.
TEST_F(ReadBackTest, CopiesMovedAheadOnARemoteDiskAreReadBackToo)
{
    faulty.volume = os::Volume{"server:/backup", "fuse.sshfs", false, true};
    settings.setText(TextField::RemoteWorkers, "4");
    std::vector<std::string> copies;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        writeFile(tmp.path() / "src" / name, "content of " + name);
        copies.push_back(dst + name);
    }
    faulty.faults.alterReadBack = [](const std::string& path) { return path.ends_with("f5.txt"); };
    EXPECT_EQ(run.start(), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(ui.problems,
              (std::vector<std::string>{"[" + dst
                                        + "f5.txt]を読み返すと、コピー元と違っていました。"
                                          "次回もう一度コピーします。"}));
    EXPECT_EQ(readBack(), copies);
}

// The stop button ends the read-back: what was not read back by then is neither checked
// nor failed, and stays copied.
TEST_F(ReadBackTest, AStopEndsTheReadBack)
{
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/b.txt", "b");
    faulty.onReadBack = [this](const std::string& path) {
        state.stop.request();
        std::lock_guard lock(stopMutex_);
        stoppedAt_.push_back(path);
    };
    EXPECT_EQ(run.start(), RunOutcome::Aborted);
    run.finishBackgroundWork();
    std::lock_guard lock(stopMutex_);
    EXPECT_EQ(stoppedAt_, (std::vector<std::string>{dst + "a.txt"}));
    EXPECT_TRUE(ui.problems.empty());
    EXPECT_EQ(readFile(tmp.path() / "dst/b.txt"), "b");
}

}  // namespace
}  // namespace nimbra::test
