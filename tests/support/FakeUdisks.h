#pragma once

#include "os/drives/UdisksDrives.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nimbra {

using os::UdisksDrives;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

inline const QString UdisksService = QStringLiteral("org.freedesktop.UDisks2");
inline const QString UdisksRoot = QStringLiteral("/org/freedesktop/UDisks2");

struct FakeDrive {
    QString id;
    bool removable = true;
    bool mediaRemovable = false;
    bool canPowerOff = true;
};

struct FakeBlock {
    QString name;
    QString driveId;
    bool partition = false;
    bool fileSystem = false;
    QString label;
    QByteArrayList mountPoints;
};

struct Call {
    QString path;
    QString member;
    QVariantMap options;
};

inline QString drivePath(const QString& id) { return UdisksRoot + QStringLiteral("/drives/") + id; }
inline QString blockPath(const QString& name) { return UdisksRoot + QStringLiteral("/block_devices/") + name; }

inline QByteArray nulTerminated(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

// The part of UDisks2 that the eject uses: the object tree, unmount, power-off and eject.
// It records every request, and answers a request named in failures with that error.
class FakeUdisks : public QDBusVirtualObject {
public:
    FakeUdisks(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks)
        : drives_(std::move(drives)), blocks_(std::move(blocks))
    {
    }

    void failWith(const QString& path, const QString& member, const QString& errorName)
    {
        QMutexLocker lock(&mutex_);
        failures_[path + QLatin1Char(' ') + member] = errorName;
    }
    std::vector<Call> calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    std::vector<QString> callNames() const
    {
        std::vector<QString> names;
        for (const Call& call : calls())
            names.push_back(call.member + QLatin1Char(' ') + call.path.section(QLatin1Char('/'), -1));
        return names;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        if (message.member() == QStringLiteral("GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(managedObjects())));
            return true;
        }
        calls_.push_back({message.path(), message.member(), optionsOf(message)});
        const QString failure = failures_.value(message.path() + QLatin1Char(' ') + message.member());
        if (!failure.isEmpty()) {
            connection.send(message.createErrorReply(failure, QStringLiteral("refused by the test")));
            return true;
        }
        if (message.member() == QStringLiteral("Unmount"))
            unmount(message.path());
        connection.send(message.createReply());
        return true;
    }

private:
    static QVariantMap optionsOf(const QDBusMessage& message)
    {
        QVariantMap options;
        if (!message.arguments().isEmpty())
            qvariant_cast<QDBusArgument>(message.arguments().first()) >> options;
        return options;
    }

    void unmount(const QString& path)
    {
        for (FakeBlock& block : blocks_)
            if (blockPath(block.name) == path)
                block.mountPoints.clear();
    }

    ManagedObjects managedObjects() const
    {
        ManagedObjects objects;
        for (const FakeDrive& drive : drives_)
            objects[QDBusObjectPath(drivePath(drive.id))][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
                {QStringLiteral("Removable"), drive.removable},
                {QStringLiteral("MediaRemovable"), drive.mediaRemovable},
                {QStringLiteral("CanPowerOff"), drive.canPowerOff},
            };
        for (const FakeBlock& block : blocks_) {
            Interfaces& interfaces = objects[QDBusObjectPath(blockPath(block.name))];
            interfaces[QStringLiteral("org.freedesktop.UDisks2.Block")] = {
                {QStringLiteral("Device"), nulTerminated(QStringLiteral("/dev/") + block.name)},
                {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath(block.driveId)))},
                {QStringLiteral("IdLabel"), block.label},
            };
            if (block.partition)
                interfaces[QStringLiteral("org.freedesktop.UDisks2.Partition")] = {};
            if (block.fileSystem)
                interfaces[QStringLiteral("org.freedesktop.UDisks2.Filesystem")] = {
                    {QStringLiteral("MountPoints"), QVariant::fromValue(block.mountPoints)},
                };
        }
        return objects;
    }

    mutable QMutex mutex_;
    std::vector<FakeDrive> drives_;
    std::vector<FakeBlock> blocks_;
    QMap<QString, QString> failures_;
    std::vector<Call> calls_;
};

// A machine with a fixed disk sda, a stick sdb with two partitions (sdb1 mounted,
// sdb2 not), a card reader sdc without a medium and a stick sdd that cannot be powered off.
inline std::vector<FakeDrive> machineDrives()
{
    return {
        {QStringLiteral("Fixed"), false, false, false},
        {QStringLiteral("Stick"), true, false, true},
        {QStringLiteral("Reader"), false, true, false},
        {QStringLiteral("OldStick"), true, false, false},
    };
}

inline std::vector<FakeBlock> machineBlocks()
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

// The fake service on a private bus, answering from a thread of its own, and a drive
// service that asks it.
class FakeUdisksTest : public ::testing::Test {
protected:
    FakeUdisksTest()
    {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toUtf8());
        // The service answers from a thread of its own while the drive calls block this one.
        serviceThread_.start();
    }
    ~FakeUdisksTest() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
        QDBusConnection::disconnectFromBus(QStringLiteral("drives-client"));
        serviceThread_.quit();
        serviceThread_.wait();
    }

    void startUdisks(std::vector<FakeDrive> drives = machineDrives(), std::vector<FakeBlock> blocks = machineBlocks())
    {
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start";
        fake_ = std::make_unique<FakeUdisks>(std::move(drives), std::move(blocks));
        QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fake-udisks"));
        ASSERT_TRUE(connection.registerVirtualObject(UdisksRoot, fake_.get(), QDBusConnection::SubPath));
        // Registering gives the object helpers of its own, which must move along with it.
        fake_->moveToThread(&serviceThread_);
        ASSERT_TRUE(connection.registerService(UdisksService));
    }

    UdisksDrives client() const
    {
        return UdisksDrives(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("drives-client")));
    }

    QTemporaryDir home_;
    PrivateBus bus_;
    QThread serviceThread_;
    std::unique_ptr<FakeUdisks> fake_;
};

}  // namespace nimbra
