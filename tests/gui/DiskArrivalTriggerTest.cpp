#include "core/run/Session.h"
#include "core/settings/DestinationRecords.h"
#include "gui/DiskArrivalTrigger.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/drives/UdisksDrives.h"
#include "support/FakeUdisksArrivalTest.h"

#include <QDir>

namespace nimbra::gui {
namespace {

using os::UdisksDrives;

const std::string BusyText = "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。";
const std::string NotFoundText = "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。";

// The companion as far as the trigger sees it: it runs what it is asked to and says how
// the run ended.
struct RunsAsked {
    std::vector<RunTrigger> triggers;
    bool startsRun = true;  // false: another run is going
    bool completes = true;
    std::function<void()> whileRunning;
};

class DiskArrivalTriggerTest : public FakeUdisksArrivalTest {
protected:
    void SetUp() override
    {
        FakeUdisksArrivalTest::SetUp();
        session_ = std::make_unique<Session>(os::makeNativeFileSystem(), os::systemClock(),
                                             QDir(home_.path()).filePath(QStringLiteral("logs")).toStdString());
        const char sep = session_->fileSystem().separator();
        const std::string destination = QDir(home_.path()).filePath(QStringLiteral("stick")).toStdString() + sep;
        std::error_code error;
        ASSERT_TRUE(session_->destinationRecords().update(
            destination, diskFields({"uuid:" + TiedUuid.toStdString(), "vfat"}), error));
        session_->settings().setText(TextField::DestFolder, destination);

        trigger_ = std::make_unique<DiskArrivalTrigger>(
            *session_, drives_, [this] { return choices_; },
            [this](const NoticeBox& box) {
                reports_.emplace_back(box.kind, box.text, box.buttons);
                return Answer::Ok;
            },
            [this](os::DiskArrivals::Mounted mounted) { return listen(std::move(mounted)); });
        // Runs within the request, as the program's runs do, letting events run meanwhile.
        QObject::connect(trigger_.get(), &DiskArrivalTrigger::runRequested, [this](RunTrigger trigger) {
            if (!runs_.startsRun)
                return;
            runs_.triggers.push_back(trigger);
            if (runs_.whileRunning)
                runs_.whileRunning();
            trigger_->runFinished(trigger, runs_.completes);
        });
    }

    // The tied stick is plugged in and mounted; then, as a mark that all before it was
    // heard, another stick.
    void plugInTiedStickThenMark()
    {
        fake_->plugIn(stick(QStringLiteral("New")),
                      stickBlocks(QStringLiteral("sdc"), QStringLiteral("New"), TiedUuid));
        fake_->setMountPoints(QStringLiteral("sdc1"), {nulTerminated(QStringLiteral("/media/user/STICK"))});
        plugInMark();
    }
    void plugInMark()
    {
        fake_->plugIn(
            stick(QStringLiteral("Mark")),
            stickBlocks(QStringLiteral("sdm"), QStringLiteral("Mark"), QStringLiteral("mark"), QStringLiteral("/m")));
    }
    std::vector<QString> driveRequests() { return fake_->callNames(); }

    std::unique_ptr<Session> session_;
    UdisksDrives drives_ = client();
    DiskRunChoices choices_{true, true};
    RunsAsked runs_;
    std::vector<std::tuple<BoxKind, std::string, Buttons>> reports_;
    std::unique_ptr<DiskArrivalTrigger> trigger_;
};

TEST_F(DiskArrivalTriggerTest, TheTiedDiskRunsTheJobOnceAndIsEjectedAfterwards)
{
    plugInTiedStickThenMark();
    EXPECT_EQ(arrivals(2).size(), 2u);
    EXPECT_EQ(runs_.triggers, std::vector<RunTrigger>{RunTrigger::DiskArrived});
    EXPECT_EQ(driveRequests(), (std::vector<QString>{"Unmount sdc1", "PowerOff New"}));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(DiskArrivalTriggerTest, AnUnrelatedDiskRunsNothing)
{
    plugInMark();
    fake_->plugIn(
        stick(QStringLiteral("Other")),
        stickBlocks(QStringLiteral("sde"), QStringLiteral("Other"), QStringLiteral("0A1B-2C3E"), QStringLiteral("/o")));
    EXPECT_EQ(arrivals(2).size(), 2u);
    EXPECT_TRUE(runs_.triggers.empty());
    EXPECT_TRUE(driveRequests().empty());
}

struct ChoiceCase {
    const char* name;
    DiskRunChoices choices;
    bool completes;
    std::vector<RunTrigger> runs;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class DiskArrivalTriggerChoiceTest : public DiskArrivalTriggerTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The disk stays where it is unless the person asked for the eject and the run completed.
TEST_P(DiskArrivalTriggerChoiceTest, OnlyAskedForAndCompletedRunsEject)
{
    choices_ = GetParam().choices;
    runs_.completes = GetParam().completes;
    plugInTiedStickThenMark();
    EXPECT_EQ(arrivals(2).size(), 2u);
    EXPECT_EQ(runs_.triggers, GetParam().runs);
    EXPECT_TRUE(driveRequests().empty());
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(DiskArrival, DiskArrivalTriggerChoiceTest,
                         ::testing::Values(ChoiceCase{"RunNotChosen", {false, true}, true, {}},
                                           ChoiceCase{"EjectNotChosen", {true, false}, true, {RunTrigger::DiskArrived}},
                                           ChoiceCase{
                                               "RunNotCompleted", {true, true}, false, {RunTrigger::DiskArrived}}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(DiskArrivalTriggerTest, AnEjectThatFailsIsReported)
{
    fake_->failWith(blockPath(QStringLiteral("sdc1")), QStringLiteral("Unmount"),
                    QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"));
    plugInTiedStickThenMark();
    EXPECT_EQ(arrivals(2).size(), 2u);
    EXPECT_EQ(runs_.triggers, std::vector<RunTrigger>{RunTrigger::DiskArrived});
    EXPECT_EQ(reports_, (std::vector{std::make_tuple(BoxKind::Warning, BusyText, Buttons::Ok)}));
}

TEST_F(DiskArrivalTriggerTest, ADiskGoneBeforeTheRunEndedIsReportedAsNotEjected)
{
    runs_.whileRunning = [this] { fake_->pullOut(QStringLiteral("New")); };
    plugInTiedStickThenMark();
    EXPECT_EQ(arrivals(2).size(), 2u);
    EXPECT_EQ(reports_, (std::vector{std::make_tuple(BoxKind::Warning, NotFoundText, Buttons::Ok)}));
    EXPECT_TRUE(driveRequests().empty());
}

// A disk that arrives while the run is going is that run's: it neither runs the job again
// nor is ejected in place of the disk the run was for. A request that starts no run
// (another one is going) leaves the next arrival free to run.
TEST_F(DiskArrivalTriggerTest, OneRunAtATimeEjectsOnlyItsOwnDisk)
{
    const QString second = QStringLiteral("/media/second");
    runs_.whileRunning = [&] {
        runs_.whileRunning = nullptr;
        fake_->plugIn(stick(QStringLiteral("Second")),
                      stickBlocks(QStringLiteral("sdf"), QStringLiteral("Second"), TiedUuid, second));
        waitForArrivals(3);  // the one being run, the mark and the second stick
    };
    plugInTiedStickThenMark();
    EXPECT_EQ(arrivals(3).size(), 3u);
    EXPECT_EQ(runs_.triggers, std::vector<RunTrigger>{RunTrigger::DiskArrived});
    EXPECT_EQ(driveRequests(), (std::vector<QString>{"Unmount sdc1", "PowerOff New"}));

    auto mountSecondAgain = [&] {
        fake_->setMountPoints(QStringLiteral("sdf1"), {});
        fake_->setMountPoints(QStringLiteral("sdf1"), {nulTerminated(second)});
        EXPECT_EQ(arrivals(1).size(), 1u);
    };
    runs_.startsRun = false;
    mountSecondAgain();
    runs_.startsRun = true;
    mountSecondAgain();
    EXPECT_EQ(runs_.triggers, (std::vector<RunTrigger>{RunTrigger::DiskArrived, RunTrigger::DiskArrived}));
    EXPECT_EQ(driveRequests(),
              (std::vector<QString>{"Unmount sdc1", "PowerOff New", "Unmount sdf1", "PowerOff Second"}));
}

}  // namespace
}  // namespace nimbra::gui
