/*
 * Runs the UDisks2 drive service against a fake UDisks2 on a private bus and checks both its
 * answers and the requests that reach the fake. A test starts the fake, with the stock machine or
 * a changed block list, before it builds a client, and then compares the results with the fake's
 * call log. Reading the object tree is not logged, so the log shows what else was asked.
 */
#include "os/drives/UdisksDrives.h"
#include "support/FakeUdisks.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using os::DriveInfo;
using os::EjectResult;

class DrivesTest : public FakeUdisksTest {};

TEST_F(DrivesTest, ListsRemovableDrivesWithLabelsAndMountPoints)
{
    startUdisks();
    const std::vector<DriveInfo> drives = client().drives();

    ASSERT_EQ(drives.size(), 3u);  // the fixed disk sda is not offered
    EXPECT_EQ(drives[0].device, "sdb");
    EXPECT_EQ(drives[0].label, "表STICK");
    EXPECT_EQ(drives[0].mountPoints, std::vector<std::string>{"/media/user/表STICK"});
    EXPECT_EQ(drives[1].device, "sdc");
    EXPECT_TRUE(drives[1].label.empty());
    EXPECT_TRUE(drives[1].mountPoints.empty());
    EXPECT_EQ(drives[2].device, "sdd");
    for (const DriveInfo& drive : drives)
        EXPECT_TRUE(drive.removable) << drive.device;
    EXPECT_TRUE(fake_->calls().empty()) << "listing must not ask for anything";
}

TEST_F(DrivesTest, EjectsAnUnmountedDriveByPowerOffOrElseByEject)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    // Index 3 is sdb1, the one mounted partition of the stick. With nothing mounted, the log below
    // holds no Unmount before the PowerOff.
    blocks[3].mountPoints.clear();
    startUdisks(machineDrives(), blocks);
    UdisksDrives drives = client();

    EXPECT_EQ(drives.eject("sdb"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdd"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdc"), EjectResult::Ejected);
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"PowerOff Stick", "Eject OldStick", "Eject Reader"}));
}

TEST_F(DrivesTest, EveryRequestForbidsInteractionAndNeverForces)
{
    startUdisks();
    UdisksDrives drives = client();
    drives.eject("sdb");
    drives.eject("sdd");

    const std::vector<Call> calls = fake_->calls();
    // Two ejects make three calls: sdb1 is mounted here, so sdb takes an Unmount and a PowerOff,
    // while sdd takes one Eject.
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& call : calls) {
        EXPECT_EQ(call.options.value(QStringLiteral("auth.no_user_interaction")), QVariant(true))
            << call.member.toStdString();
        EXPECT_FALSE(call.options.contains(QStringLiteral("force"))) << call.member.toStdString();
    }
}

TEST_F(DrivesTest, WithoutABusThereAreNoDrivesAndEjectWarns)
{
    const QString nowhere = QStringLiteral("unix:path=") + home_.filePath(QStringLiteral("no-bus"));
    UdisksDrives drives(QDBusConnection::connectToBus(nowhere, QStringLiteral("drives-client")));
    EXPECT_TRUE(drives.drives().empty());
    EXPECT_EQ(drives.eject("sdb"), EjectResult::NoService);
}

}  // namespace
}  // namespace nimbra
