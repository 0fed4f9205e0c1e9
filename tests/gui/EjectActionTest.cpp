/*
 * Ejects drives through ejectSelectedDrive against a fake UDisks2 service and compares three
 * records: the returned EjectResult, the calls the fake received in order, and the boxes caught by
 * ShownBoxes. Tests that need the service start the fake first and then take a UdisksDrives from
 * client(). The last test leaves the service unstarted to get the answer for a missing one.
 */
#include "gui/EjectAction.h"
#include "support/FakeUdisks.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

const QString BusyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
const std::string BusyText = "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。";
const std::string NotFoundText = "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。";
const std::string NoServiceText = "ディスク管理サービス(UDisks2)に接続できないため取り出せません。";

// Stands in for the message boxes and keeps what they would have shown.
struct ShownBoxes {
    std::vector<std::tuple<BoxKind, std::string, Buttons>> boxes;
    ShowMessage show()
    {
        // The callback keeps a pointer to this object, so the ShownBoxes must outlive the eject
        // that it is passed to.
        return [this](const NoticeBox& box) {
            EXPECT_FALSE(box.sound) << "the eject's warning makes no sound";
            boxes.emplace_back(box.kind, box.text, box.buttons);
            return Answer::Ok;
        };
    }
};

// A list of exactly one box, so comparing with it also fails when a second warning follows the
// first.
auto warningBox(const std::string& text) { return std::vector{std::make_tuple(BoxKind::Warning, text, Buttons::Ok)}; }

class DrivesTest : public FakeUdisksTest {};

TEST_F(DrivesTest, UnmountsEveryMountedFileSystemBeforePoweringOff)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    // The extra mount point is what adds "Unmount sdb2" to the calls; with the default blocks, as
    // in the refusal cases below, sdb1 is the one unmounted.
    blocks[4].mountPoints = {nulTerminated(QStringLiteral("/media/user/DATA"))};
    startUdisks(machineDrives(), blocks);

    ShownBoxes shown;
    UdisksDrives drives = client();

    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::Ejected);
    EXPECT_TRUE(shown.boxes.empty()) << "success is silent";
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"Unmount sdb1", "Unmount sdb2", "PowerOff Stick"}));
}

struct RefusalCase {
    const char* name;
    QString path;
    QString member;
    QString errorName;
    EjectResult expected;
    // The refused call is itself recorded, as the last entry: after a busy sdb1 there is no
    // "PowerOff Stick".
    std::vector<QString> calls;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DrivesRefusalTest : public DrivesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DrivesRefusalTest, StopsAtTheRefusalWithTheBusyWarning)
{
    const RefusalCase& c = GetParam();
    startUdisks();
    fake_->failWith(c.path, c.member, c.errorName);

    ShownBoxes shown;
    UdisksDrives drives = client();

    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), c.expected);
    EXPECT_EQ(fake_->callNames(), c.calls);
    EXPECT_EQ(shown.boxes, warningBox(BusyText));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DrivesRefusalTest,
    ::testing::Values(RefusalCase{"FileSystemBusy",
                                  blockPath(QStringLiteral("sdb1")),
                                  QStringLiteral("Unmount"),
                                  BusyError,
                                  EjectResult::Busy,
                                  {"Unmount sdb1"}},
                      RefusalCase{"PowerOffNotAuthorized",
                                  drivePath(QStringLiteral("Stick")),
                                  QStringLiteral("PowerOff"),
                                  QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                  EjectResult::Busy,
                                  {"Unmount sdb1", "PowerOff Stick"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DrivesTest, UnknownOrFixedDriveIsNotTouched)
{
    startUdisks();
    UdisksDrives drives = client();

    // An empty name and "0" must end like an unknown device, and a partition name such as "sda1"
    // does not stand for its disk.
    for (const std::string device : {"sda", "sda1", "sdx", "", "0"}) {
        // Made anew for each device, since warningBox() expects a single box.
        ShownBoxes shown;
        EXPECT_EQ(ejectSelectedDrive(device, drives, shown.show()), EjectResult::NotFound) << device;
        EXPECT_EQ(shown.boxes, warningBox(NotFoundText)) << device;
    }
    EXPECT_TRUE(fake_->calls().empty()) << "nothing of the fixed disk may be unmounted";
}

TEST_F(DrivesTest, WithoutTheDiskServiceThereAreNoDrivesAndEjectWarns)
{
    // The bus runs, but nobody owns the UDisks2 name.
    UdisksDrives drives = client();
    EXPECT_TRUE(drives.drives().empty());

    ShownBoxes shown;
    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::NoService);
    EXPECT_EQ(shown.boxes, warningBox(NoServiceText));
}
}  // namespace
}  // namespace nimbra
