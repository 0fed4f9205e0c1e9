#pragma once

#include "os/DiskArrivals.h"
#include "os/drives/UdisksDiskArrivals.h"
#include "support/FakeUdisks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace nimbra::os {

inline void PrintTo(const MountedFileSystem& m, std::ostream* os) { *os << m.volumeId << " at " << m.mountPoint; }

}  // namespace nimbra::os

namespace nimbra {

// The disk arrivals as UDisks2 tells them, from the fake service on a private bus: a machine
// with its system disk and a stick that is mounted when the test starts, whose UUID is the
// one the tests tie their jobs to.
inline const QString TiedUuid = QStringLiteral("0A1B-2C3D");
inline std::vector<FakeDrive> startDrives()
{
    return {{QStringLiteral("Fixed"), false, false, false}, {QStringLiteral("Old"), true, false, true}};
}

inline std::vector<FakeBlock> startBlocks()
{
    return {
        {QStringLiteral("sda"), QStringLiteral("Fixed"), false, false, {}, {}, {}},
        {QStringLiteral("sda1"),
         QStringLiteral("Fixed"),
         true,
         true,
         {},
         {nulTerminated(QStringLiteral("/"))},
         QStringLiteral("root-uuid")},
        {QStringLiteral("sdb"), QStringLiteral("Old"), false, false, {}, {}, {}},
        {QStringLiteral("sdb1"),
         QStringLiteral("Old"),
         true,
         true,
         {},
         {nulTerminated(QStringLiteral("/media/user/OLD"))},
         TiedUuid},
    };
}

inline FakeDrive stick(const QString& id) { return {id, true, false, true}; }

// A stick's whole-disk block and its one partition, mounted at `mountPoint` or not yet.
inline std::vector<FakeBlock> stickBlocks(const QString& device, const QString& driveId, const QString& uuid,
                                          const QString& mountPoint = {})
{
    QByteArrayList mountPoints;
    if (!mountPoint.isEmpty())
        mountPoints.append(nulTerminated(mountPoint));
    return {{device, driveId, false, false, {}, {}, {}},
            {device + QLatin1Char('1'), driveId, true, true, QStringLiteral("STICK"), mountPoints, uuid}};
}

class FakeUdisksArrivalTest : public FakeUdisksTest {
protected:
    using MountedFileSystem = os::MountedFileSystem;

    void SetUp() override { startUdisks(startDrives(), startBlocks()); }

    // The disk arrivals on the fake's bus; what they tell is kept for arrivals(), then
    // handed on to `mounted`.
    std::unique_ptr<os::DiskArrivals> listen(os::DiskArrivals::Mounted mounted = nullptr)
    {
        return std::make_unique<os::UdisksDiskArrivals>(
            [this, mounted = std::move(mounted)](const MountedFileSystem& fileSystem) {
                told_.push_back(fileSystem);
                if (mounted)
                    mounted(fileSystem);
            },
            clientConnection(QStringLiteral("arrivals-client")));
    }

    // The arrivals told since the last look, waiting for `count` of them first. A test that
    // expects none looks after an arrival it does expect: the bus keeps the service's order.
    std::vector<MountedFileSystem> arrivals(std::size_t count)
    {
        waitForArrivals(count);
        return std::exchange(told_, {});
    }
    void waitForArrivals(std::size_t count)
    {
        const QDeadlineTimer enough(30000);  // a bound for a broken test, no measure
        while (told_.size() < count && !enough.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    std::vector<MountedFileSystem> told_;
};

}  // namespace nimbra
