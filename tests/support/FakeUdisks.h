/*
 * Lets tests run UDisks2 client code against a made-up machine on a private D-Bus bus. FakeUdisks
 * holds the drives and blocks, FakeUdisksService gives it a bus and a thread, and FakeUdisksTest
 * is the fixture whose startUdisks must succeed before fake_ is used. A client's call travels over
 * the bus to handleMessage on the service thread, which answers from the lists. The test changes
 * the same lists directly, and the matching signals travel back to the clients, so a mutex guards
 * what both threads touch.
 */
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
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

using os::UdisksDrives;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// These must be spelled as UDisks2 spells them, since the client under test looks for exactly
// these names.
inline const QString UdisksService = QStringLiteral("org.freedesktop.UDisks2");
inline const QString UdisksRoot = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
inline const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

// Either of the first two flags gets a drive offered: Reader, with mediaRemovable alone, is
// listed, while Fixed, with neither, is not. A drive without canPowerOff is ejected instead of
// powered off.
struct FakeDrive {
    QString id;
    bool removable = true;
    bool mediaRemovable = false;
    bool canPowerOff = true;
};

struct FakeBlock {
    FakeBlock(QString name, QString driveId, bool partition, bool fileSystem, QString label, QByteArrayList mountPoints,
              QString uuid = {})
        : name(std::move(name)), driveId(std::move(driveId)), partition(partition), fileSystem(fileSystem),
          label(std::move(label)), mountPoints(std::move(mountPoints)), uuid(std::move(uuid))
    {
    }

    // Without "/dev/", which interfacesOf puts in front: "sdb1" is announced as "/dev/sdb1".
    QString name;
    // The id of the FakeDrive this block sits on; pullOut removes blocks by it.
    QString driveId;
    bool partition = false;
    // Decides whether the block has a Filesystem interface; without it mountPoints is not reported
    // in the object tree.
    bool fileSystem = false;
    QString label;
    // Each entry needs its closing zero byte, as nulTerminated makes it. An empty list means not
    // mounted.
    QByteArrayList mountPoints;
    // Arrivals are told as "uuid:" and this value; a file system that leaves it empty is not told
    // at all.
    QString uuid;
};

// One logged request. The member is the bare method name, without its interface.
struct Call {
    QString path;
    QString member;
    QVariantMap options;
};

inline QString drivePath(const QString& id) { return UdisksRoot + QStringLiteral("/drives/") + id; }
// The name "sdb1" becomes "/org/freedesktop/UDisks2/block_devices/sdb1".
inline QString blockPath(const QString& name) { return UdisksRoot + QStringLiteral("/block_devices/") + name; }

// The real service ends paths with a zero byte too, so clients are tested on stripping it.
inline QByteArray nulTerminated(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

// The part of UDisks2 that the eject and the disk arrivals use: the object tree, unmount,
// power-off and eject, and the signals of disks plugged in, mounted and pulled out. It
// records every request, and answers a request named in failures with that error.
class FakeUdisks : public QDBusVirtualObject {
public:
    FakeUdisks(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks)
        : drives_(std::move(drives)), blocks_(std::move(blocks))
    {
    }

    // Where the service's signals go out, as the service's own.
    void setSignalConnection(const QDBusConnection& connection)
    {
        signalConnection_ = std::make_unique<QDBusConnection>(connection);
    }

    // A drive with its block devices appears; its file systems are mounted as the blocks say.
    void plugIn(const FakeDrive& drive, const std::vector<FakeBlock>& blocks)
    {
        // Filled under the lock but sent after it, when the tree already shows the new disk to a
        // client that asks at once.
        std::vector<QDBusMessage> announcements;
        {
            QMutexLocker lock(&mutex_);
            drives_.push_back(drive);
            blocks_.insert(blocks_.end(), blocks.begin(), blocks.end());
            // Drive first, then the blocks that point to it.
            announcements.push_back(interfacesAdded(drivePath(drive.id), interfacesOf(drive)));
            for (const FakeBlock& block : blocks)
                announcements.push_back(interfacesAdded(blockPath(block.name), interfacesOf(block)));
        }
        send(announcements);
    }

    // The file system of the block changes its mount points.
    void setMountPoints(const QString& blockName, const QByteArrayList& mountPoints)
    {
        {
            QMutexLocker lock(&mutex_);
            for (FakeBlock& block : blocks_)
                if (block.name == blockName)
                    block.mountPoints = mountPoints;
        }
        // Comes from the block's own path, unlike the added and removed signals, which come from
        // the root.
        QDBusMessage changed =
            QDBusMessage::createSignal(blockPath(blockName), QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        // The last argument would name values to be fetched again; it is empty because the new
        // list is sent along.
        changed << FilesystemInterface << QVariantMap{{QStringLiteral("MountPoints"), QVariant::fromValue(mountPoints)}}
                << QStringList();
        send({changed});
    }

    // The drive and its blocks go.
    void pullOut(const QString& driveId)
    {
        std::vector<QDBusMessage> announcements;
        {
            QMutexLocker lock(&mutex_);
            // Has to run before the erasing below, since the interface names are worked out from
            // the block.
            for (const FakeBlock& block : blocks_)
                if (block.driveId == driveId)
                    announcements.push_back(interfacesRemoved(blockPath(block.name), interfacesOf(block).keys()));
            announcements.push_back(interfacesRemoved(drivePath(driveId), {DriveInterface}));
            std::erase_if(blocks_, [&](const FakeBlock& block) { return block.driveId == driveId; });
            std::erase_if(drives_, [&](const FakeDrive& drive) { return drive.id == driveId; });
        }
        send(announcements);
    }

    // The error holds for every later call of this member on this path, since a lookup does not
    // use it up. The path is the full object path, as drivePath and blockPath give it.
    void failWith(const QString& path, const QString& member, const QString& errorName)
    {
        QMutexLocker lock(&mutex_);
        failures_[path + QLatin1Char(' ') + member] = errorName;
    }
    std::vector<Call> calls() const
    {
        // The service thread may be adding a call at this moment, so the caller gets a copy made
        // under the lock.
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    // Gives short texts to compare: PowerOff on "/org/freedesktop/UDisks2/drives/Stick" reads
    // "PowerOff Stick". It must not lock, because calls() does and the mutex is not recursive.
    std::vector<QString> callNames() const
    {
        std::vector<QString> names;
        for (const Call& call : calls())
            names.push_back(call.member + QLatin1Char(' ') + call.path.section(QLatin1Char('/'), -1));
        return names;
    }

    // Calls reach handleMessage without a description, so an empty one will do.
    QString introspect(const QString&) const override { return {}; }

    // Returns true on each path, as false would make Qt answer with an error of its own. Members
    // it does not know are logged and succeed with an empty reply.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        // Answered before the logging, so the log holds requests other than this listing.
        if (message.member() == QStringLiteral("GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(managedObjects())));
            return true;
        }
        // A request that is about to be refused is logged as well, so tests can see that it was
        // tried.
        calls_.push_back({message.path(), message.member(), optionsOf(message)});
        // A request without a set failure finds an empty string here and goes on.
        const QString failure = failures_.value(message.path() + QLatin1Char(' ') + message.member());
        if (!failure.isEmpty()) {
            connection.send(message.createErrorReply(failure, QStringLiteral("refused by the test")));
            return true;
        }
        // The next listing shows the file system as unmounted. PowerOff and Eject leave the lists
        // alone.
        if (message.member() == QStringLiteral("Unmount"))
            unmount(message.path());
        connection.send(message.createReply());
        return true;
    }

private:
    // A dictionary arrives as a packed QDBusArgument and must be streamed out. The first argument
    // is taken to be the options.
    static QVariantMap optionsOf(const QDBusMessage& message)
    {
        QVariantMap options;
        if (!message.arguments().isEmpty())
            qvariant_cast<QDBusArgument>(message.arguments().first()) >> options;
        return options;
    }

    // The caller holds the mutex. A path that fits no block changes nothing, and no signal is
    // sent.
    void unmount(const QString& path)
    {
        for (FakeBlock& block : blocks_)
            if (blockPath(block.name) == path)
                block.mountPoints.clear();
    }

    static QDBusMessage interfacesAdded(const QString& path, const Interfaces& interfaces)
    {
        QDBusMessage signal = QDBusMessage::createSignal(UdisksRoot, ObjectManager, QStringLiteral("InterfacesAdded"));
        signal << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
        return signal;
    }
    // Removal names just the interfaces, while interfacesAdded carries their properties as well.
    static QDBusMessage interfacesRemoved(const QString& path, const QStringList& interfaces)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(UdisksRoot, ObjectManager, QStringLiteral("InterfacesRemoved"));
        signal << QVariant::fromValue(QDBusObjectPath(path)) << interfaces;
        return signal;
    }
    void send(const std::vector<QDBusMessage>& announcements) const
    {
        // Without a signal connection the changes still show in the object tree, but nobody is
        // told of them.
        if (signalConnection_)
            for (const QDBusMessage& announcement : announcements)
                signalConnection_->send(announcement);
    }

    static Interfaces interfacesOf(const FakeDrive& drive)
    {
        return {{DriveInterface,
                 {
                     {QStringLiteral("Removable"), drive.removable},
                     {QStringLiteral("MediaRemovable"), drive.mediaRemovable},
                     {QStringLiteral("CanPowerOff"), drive.canPowerOff},
                 }}};
    }

    // Partition and Filesystem appear only where the block has them, since clients read a block's
    // kind from the interfaces present.
    static Interfaces interfacesOf(const FakeBlock& block)
    {
        Interfaces interfaces;
        interfaces[QStringLiteral("org.freedesktop.UDisks2.Block")] = {
            {QStringLiteral("Device"), nulTerminated(QStringLiteral("/dev/") + block.name)},
            {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath(block.driveId)))},
            {QStringLiteral("IdLabel"), block.label},
            {QStringLiteral("IdUUID"), block.uuid},
        };
        // The empty map still creates the entry, so the interface is there without properties.
        if (block.partition)
            interfaces[QStringLiteral("org.freedesktop.UDisks2.Partition")] = {};
        if (block.fileSystem)
            interfaces[FilesystemInterface] = {{QStringLiteral("MountPoints"), QVariant::fromValue(block.mountPoints)}};
        return interfaces;
    }

    // Built anew from the lists for each request, so it shows earlier changes. The caller holds
    // the mutex.
    ManagedObjects managedObjects() const
    {
        ManagedObjects objects;
        for (const FakeDrive& drive : drives_)
            objects[QDBusObjectPath(drivePath(drive.id))] = interfacesOf(drive);
        for (const FakeBlock& block : blocks_)
            objects[QDBusObjectPath(blockPath(block.name))] = interfacesOf(block);
        return objects;
    }

    // Guards the two lists, the failures and the log. It is mutable so that const readers can lock
    // it, and not recursive, so the private helpers leave locking to their callers.
    mutable QMutex mutex_;
    std::vector<FakeDrive> drives_;
    std::vector<FakeBlock> blocks_;
    QMap<QString, QString> failures_;
    std::vector<Call> calls_;
    // Null until setSignalConnection is called, which the service does before it takes its bus
    // name.
    std::unique_ptr<QDBusConnection> signalConnection_;
};

// A machine with a fixed disk sda, a stick sdb with two partitions (sdb1 mounted,
// sdb2 not), a card reader sdc without a medium and a stick sdd that cannot be powered off.
inline std::vector<FakeDrive> machineDrives()
{
    // The flags are removable, mediaRemovable and canPowerOff, in that order.
    return {
        {QStringLiteral("Fixed"), false, false, false},
        {QStringLiteral("Stick"), true, false, true},
        {QStringLiteral("Reader"), false, true, false},
        {QStringLiteral("OldStick"), true, false, false},
    };
}

inline std::vector<FakeBlock> machineBlocks()
{
    // Tests pick blocks by index, such as 3 for sdb1, so a new block belongs at the end. sdd
    // carries its file system on the whole disk, without a partition.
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

// The fake service on a private bus of its own, answering from a thread of its own while
// its clients' calls block theirs. Each client connection has a name of its own, ended
// with the service.
class FakeUdisksService {
public:
    FakeUdisksService()
    {
        // Must precede the first message, or Qt cannot pack the object tree into a reply.
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        serviceThread_.start();
    }
    ~FakeUdisksService()
    {
        // The connections are ended by name, so a client under a name not listed here would
        // outlive the service.
        for (const QString& name :
             {QStringLiteral("fake-udisks"), QStringLiteral("drives-client"), QStringLiteral("arrivals-client")})
            QDBusConnection::disconnectFromBus(name);
        serviceThread_.quit();
        // The thread must have finished before the members go: a QThread destroyed while running
        // aborts the program.
        serviceThread_.wait();
    }
    FakeUdisksService(const FakeUdisksService&) = delete;
    FakeUdisksService& operator=(const FakeUdisksService&) = delete;

    // Nothing when it runs; else what did not start.
    std::optional<std::string> start(std::vector<FakeDrive> drives = machineDrives(),
                                     std::vector<FakeBlock> blocks = machineBlocks())
    {
        if (bus_.address().isEmpty())
            return "dbus-daemon did not start";
        fake_ = std::make_unique<FakeUdisks>(std::move(drives), std::move(blocks));
        QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fake-udisks"));
        // With SubPath the one object answers for all drive and block paths below the root.
        if (!connection.registerVirtualObject(UdisksRoot, fake_.get(), QDBusConnection::SubPath))
            return "the fake's objects could not be registered";
        // Registering gives the object helpers of its own, which must move along with it.
        fake_->moveToThread(&serviceThread_);
        fake_->setSignalConnection(connection);
        // Comes last, so the objects and the signals are ready once clients can see the name.
        if (!connection.registerService(UdisksService))
            return "the fake could not take the service's name";
        return std::nullopt;
    }

    // Valid only after start has made the fake.
    FakeUdisks& fake() const { return *fake_; }
    // "drives-client" for the drive service, "arrivals-client" for the disk arrivals.
    QDBusConnection clientConnection(const QString& name) const
    {
        // Asking again for a name in use gives back the same connection.
        return QDBusConnection::connectToBus(bus_.address(), name);
    }
    const PrivateBus& bus() const { return bus_; }

private:
    // Members go in reverse order: the fake first, its thread already stopped, then the thread,
    // and the bus last.
    PrivateBus bus_;
    QThread serviceThread_;
    std::unique_ptr<FakeUdisks> fake_;
};

// The fake service, and a drive service that asks it.
class FakeUdisksTest : public ::testing::Test {
protected:
    FakeUdisksTest()
    {
        // Settings and state are pointed into the temporary folder, so that tests stay away from
        // the user's own.
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toUtf8());
    }

    void startUdisks(std::vector<FakeDrive> drives = machineDrives(), std::vector<FakeBlock> blocks = machineBlocks())
    {
        const std::optional<std::string> failed = udisks_.start(std::move(drives), std::move(blocks));
        ASSERT_FALSE(failed) << *failed;
        // Null up to here, so a test calls startUdisks before it touches fake_.
        fake_ = &udisks_.fake();
    }

    // Each drive service made here shares the one connection of this name.
    UdisksDrives client() const { return UdisksDrives(clientConnection(QStringLiteral("drives-client"))); }
    QDBusConnection clientConnection(const QString& name) const { return udisks_.clientConnection(name); }

    QTemporaryDir home_;
    FakeUdisksService udisks_;
    FakeUdisks* fake_ = nullptr;
};

}  // namespace nimbra
