#include "gui/EjectAction.h"
#include "os/drives/UdisksDrives.h"
#include "support/FakeUdisks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using os::UdisksDrives;

const QString BusyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
const std::string BusyText = "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。";
const std::string NotFoundText = "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。";
const std::string NoServiceText = "ディスク管理サービス(UDisks2)に接続できないため取り出せません。";

// A machine with a fixed disk sda, a stick sdb with two partitions (sdb1 mounted,
// sdb2 not), a card reader sdc without a medium and a stick sdd that cannot be powered off.
std::vector<FakeDrive> machineDrives()
{
    // After the id come removable, mediaRemovable and canPowerOff. Reader is thus a drive that
    // stays in place while its medium can be taken out.
    return {
        {QStringLiteral("Fixed"), false, false, false},
        {QStringLiteral("Stick"), true, false, true},
        {QStringLiteral("Reader"), false, true, false},
        {QStringLiteral("OldStick"), true, false, false},
    };
}

// Tests change entries by index, 3 being sdb1 and 4 sdb2, so a new block belongs at the end.
std::vector<FakeBlock> machineBlocks()
{
    return {
        {QStringLiteral("sda"), QStringLiteral("Fixed"), false, false, {}, {}},
        {QStringLiteral("sda1"),
         QStringLiteral("Fixed"),
         true,
         true,
         QStringLiteral("root"),
         {nulTerminated(QStringLiteral("/"))}},
        {QStringLiteral("sdb"), QStringLiteral("Stick"), false, false, {}, {}},
        {QStringLiteral("sdb1"),
         QStringLiteral("Stick"),
         true,
         true,
         QStringLiteral("表STICK"),
         {nulTerminated(QStringLiteral("/media/user/表STICK"))}},
        {QStringLiteral("sdb2"), QStringLiteral("Stick"), true, true, QStringLiteral("DATA"), {}},
        {QStringLiteral("sdc"), QStringLiteral("Reader"), false, false, {}, {}},
        {QStringLiteral("sdd"), QStringLiteral("OldStick"), false, true, {}, {}},
    };
}

// Stands in for the message boxes and keeps what they would have shown.
struct ShownBoxes {
    std::vector<std::tuple<BoxKind, std::string, Buttons>> boxes;
    // The callback keeps a pointer to this object, which must therefore outlive every use of it.
    ShowMessage show()
    {
        return [this](BoxKind kind, const std::string& text, Buttons buttons) {
            boxes.emplace_back(kind, text, buttons);
            return Answer::Ok;
        };
    }
};

// A list of one entry, so comparing it with the recorded boxes also checks that exactly one was
// shown.
auto warningBox(const std::string& text) { return std::vector{std::make_tuple(BoxKind::Warning, text, Buttons::Ok)}; }

class DrivesTest : public ::testing::Test {
protected:
    DrivesTest()
    {
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toUtf8());
    }
    // Also the connection of a test that made its own.
    ~DrivesTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("drives-client")); }

    void startUdisks(std::vector<FakeDrive> drives = machineDrives(), std::vector<FakeBlock> blocks = machineBlocks())
    {
        ASSERT_TRUE(udisks_.start(std::move(drives), std::move(blocks))) << "dbus-daemon or the fake did not start";
        fake_ = &udisks_.fake();
    }

    UdisksDrives client() { return UdisksDrives(udisks_.client(QStringLiteral("drives-client"))); }

    QTemporaryDir home_;
    FakeUdisksBus udisks_;
    FakeUdisks* fake_ = nullptr;
};

TEST_F(DrivesTest, ListsRemovableDrivesWithLabelsAndMountPoints)
{
    startUdisks();
    const std::vector<DriveInfo> drives = client().drives();

    ASSERT_EQ(drives.size(), 3u);  // the fixed disk sda is not offered
    EXPECT_EQ(drives[0].device, "sdb");
    // sdb has no label itself; of its partitions' labels, 表STICK and DATA, the first stands for
    // the drive.
    EXPECT_EQ(drives[0].label, "表STICK");
    EXPECT_EQ(drives[0].mountPoints, std::vector<std::string>{"/media/user/表STICK"});
    EXPECT_EQ(drives[1].device, "sdc");
    EXPECT_TRUE(drives[1].label.empty());
    EXPECT_TRUE(drives[1].mountPoints.empty());
    EXPECT_EQ(drives[2].device, "sdd");
    // This includes sdc, whose Removable property is false and which counts only through its
    // removable medium.
    for (const DriveInfo& drive : drives)
        EXPECT_TRUE(drive.removable) << drive.device;
    EXPECT_TRUE(fake_->calls().empty()) << "listing must not ask for anything";
}

TEST_F(DrivesTest, EjectsAnUnmountedDriveByPowerOffOrElseByEject)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    // Entry 3 is sdb1, the only mounted block of the stick, so no Unmount may appear in the log.
    blocks[3].mountPoints.clear();
    startUdisks(machineDrives(), blocks);
    UdisksDrives drives = client();

    EXPECT_EQ(drives.eject("sdb"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdd"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdc"), EjectResult::Ejected);
    // Only Stick has CanPowerOff set; the other two are ejected instead.
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"PowerOff Stick", "Eject OldStick", "Eject Reader"}));
}

TEST_F(DrivesTest, UnmountsEveryMountedFileSystemBeforePoweringOff)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    // Entry 4 is sdb2, so now both partitions are mounted.
    blocks[4].mountPoints = {nulTerminated(QStringLiteral("/media/user/DATA"))};
    startUdisks(machineDrives(), blocks);

    ShownBoxes shown;
    UdisksDrives drives = client();

    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::Ejected);
    EXPECT_TRUE(shown.boxes.empty()) << "success is silent";
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"Unmount sdb1", "Unmount sdb2", "PowerOff Stick"}));
}

TEST_F(DrivesTest, EveryRequestForbidsInteractionAndNeverForces)
{
    startUdisks();
    UdisksDrives drives = client();
    drives.eject("sdb");
    drives.eject("sdd");

    const std::vector<Call> calls = fake_->calls();
    // For sdb an Unmount and a PowerOff, for sdd an Eject: three requests that cover all three
    // methods.
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& call : calls) {
        // With this option UDisks2 refuses a request that needs a password instead of having the
        // user asked for one.
        EXPECT_EQ(call.options.value(QStringLiteral("auth.no_user_interaction")), QVariant(true))
            << call.member.toStdString();
        EXPECT_FALSE(call.options.contains(QStringLiteral("force"))) << call.member.toStdString();
    }
}

struct RefusalCase {
    const char* name;
    QString path;
    QString member;
    QString errorName;
    EjectResult expected;
    // The full log expected, with the refused request as its last entry.
    std::vector<QString> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase.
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

// A refused unmount must not be followed by a PowerOff, nor a refused PowerOff by an Eject.
// Missing authorization is reported as Busy too.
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

    // sda is present but fixed, sda1 is a partition of it and sdx does not exist, yet all end in
    // NotFound.
    for (const std::string device : {"sda", "sda1", "sdx", "", "0"}) {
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
    // An empty list looks the same as a machine without removable drives; eject() tells them apart
    // by giving NoService instead of NotFound.
    EXPECT_TRUE(drives.drives().empty());

    ShownBoxes shown;
    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::NoService);
    EXPECT_EQ(shown.boxes, warningBox(NoServiceText));
}

TEST_F(DrivesTest, WithoutABusThereAreNoDrivesAndEjectWarns)
{
    // Nothing listens at this path in the temporary folder, so the connection is never made.
    const QString nowhere = QStringLiteral("unix:path=") + home_.filePath(QStringLiteral("no-bus"));
    UdisksDrives drives(QDBusConnection::connectToBus(nowhere, QStringLiteral("drives-client")));
    EXPECT_TRUE(drives.drives().empty());
    EXPECT_EQ(drives.eject("sdb"), EjectResult::NoService);
}

}  // namespace
}  // namespace nimbra
