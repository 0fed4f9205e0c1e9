#include "support/FakeUdisksArrivalTest.h"

namespace nimbra {
namespace {

class UdisksDiskArrivalsTest : public FakeUdisksArrivalTest {
protected:
    void SetUp() override
    {
        FakeUdisksArrivalTest::SetUp();
        arrivals_ = listen();
    }

    std::unique_ptr<os::DiskArrivals> arrivals_;
};

using Told = std::vector<os::MountedFileSystem>;

TEST_F(UdisksDiskArrivalsTest, AStickPluggedInIsToldOnceWhenItsFileSystemIsMounted)
{
    fake_->plugIn(stick(QStringLiteral("New")), stickBlocks(QStringLiteral("sdc"), QStringLiteral("New"), TiedUuid));
    fake_->setMountPoints(QStringLiteral("sdc1"), {nulTerminated(QStringLiteral("/media/user/STICK"))});
    // A second mount point of the same file system is no new arrival.
    fake_->setMountPoints(
        QStringLiteral("sdc1"),
        {nulTerminated(QStringLiteral("/media/user/STICK")), nulTerminated(QStringLiteral("/mnt/stick"))});
    EXPECT_EQ(arrivals(1), (Told{{"uuid:0A1B-2C3D", "/media/user/STICK"}}));

    // Unmounted and mounted again, or pulled out and plugged in mounted: each is an arrival.
    fake_->setMountPoints(QStringLiteral("sdc1"), {});
    fake_->setMountPoints(QStringLiteral("sdc1"), {nulTerminated(QStringLiteral("/media/user/STICK"))});
    fake_->pullOut(QStringLiteral("New"));
    fake_->plugIn(stick(QStringLiteral("New")),
                  stickBlocks(QStringLiteral("sdc"), QStringLiteral("New"), TiedUuid, QStringLiteral("/media/x")));
    EXPECT_EQ(arrivals(2), (Told{{"uuid:0A1B-2C3D", "/media/user/STICK"}, {"uuid:0A1B-2C3D", "/media/x"}}));
}

TEST_F(UdisksDiskArrivalsTest, WhatIsMountedAtStartOrCannotBeNamedIsNotTold)
{
    // The stick mounted at start gains a mount point; a file system without a UUID is mounted.
    fake_->setMountPoints(
        QStringLiteral("sdb1"),
        {nulTerminated(QStringLiteral("/media/user/OLD")), nulTerminated(QStringLiteral("/mnt/old"))});
    fake_->plugIn(stick(QStringLiteral("Plain")),
                  stickBlocks(QStringLiteral("sdd"), QStringLiteral("Plain"), {}, QStringLiteral("/media/plain")));
    fake_->plugIn(
        stick(QStringLiteral("New")),
        stickBlocks(QStringLiteral("sdc"), QStringLiteral("New"), QStringLiteral("other"), QStringLiteral("/media/o")));
    EXPECT_EQ(arrivals(1), (Told{{"uuid:other", "/media/o"}}));
}

}  // namespace
}  // namespace nimbra
