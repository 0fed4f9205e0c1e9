/*
 * Answers D-Bus calls in the place of UDisks2, from lists of drives and blocks that a test can
 * change while the service runs. Calls arrive in handleMessage on the service thread, while the
 * test thread plugs in, mounts, pulls out and reads the log, so both sides lock one mutex around
 * the shared lists. Changes are made under the lock and announced after its release. FakeUdisksBus
 * puts the object on a bus and moves it to the service thread; start must succeed before a client
 * can reach it.
 */
#include "support/FakeUdisks.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <algorithm>

namespace nimbra {
namespace {

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString UdisksService = QStringLiteral("org.freedesktop.UDisks2");
const QString UdisksRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString PartitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");

// The options are expected as the first argument, which Qt hands over still packed because it is a
// dictionary. A call without arguments gives an empty map.
QVariantMap optionsOf(const QDBusMessage& message)
{
    QVariantMap options;
    if (!message.arguments().isEmpty())
        qvariant_cast<QDBusArgument>(message.arguments().first()) >> options;
    return options;
}

}  // namespace

// The id "Stick" becomes "/org/freedesktop/UDisks2/drives/Stick"; callNames cuts it back to the
// last part.
QString drivePath(const QString& id) { return UdisksRoot + QStringLiteral("/drives/") + id; }
QString blockPath(const QString& name) { return UdisksRoot + QStringLiteral("/block_devices/") + name; }

// UDisks2 sends file paths as bytes with a closing zero, so "/" becomes two bytes. A client has to
// strip the zero.
QByteArray nulTerminated(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

FakeUdisks::FakeUdisks(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks)
    : drives_(std::move(drives)), blocks_(std::move(blocks))
{
}

// Until this is called, send drops the signals, so it belongs before the first change.
void FakeUdisks::setSignalConnection(const QDBusConnection& connection)
{
    signalConnection_ = std::make_unique<QDBusConnection>(connection);
}

void FakeUdisks::failWith(const QString& path, const QString& member, const QString& errorName)
{
    QMutexLocker lock(&mutex_);
    // An object path holds no space, so path, space and member make a key that cannot be mistaken
    // for another.
    failures_[path + QLatin1Char(' ') + member] = errorName;
}

std::vector<Call> FakeUdisks::calls() const
{
    // The copy lets the test walk the log while the service thread goes on adding to it.
    QMutexLocker lock(&mutex_);
    return calls_;
}

std::vector<QString> FakeUdisks::callNames() const
{
    std::vector<QString> names;
    // The lock is taken inside calls(); QMutex is not recursive, so holding it here as well would
    // hang.
    for (const Call& call : calls())
        names.push_back(call.member + QLatin1Char(' ') + call.path.section(QLatin1Char('/'), -1));
    return names;
}

void FakeUdisks::plugIn(const FakeDrive& drive, const std::vector<FakeBlock>& blocks)
{
    // Sent only after the lists hold the new disk, so a client that answers a signal by fetching
    // the tree finds it there.
    std::vector<QDBusMessage> announcements;
    {
        QMutexLocker lock(&mutex_);
        drives_.push_back(drive);
        blocks_.insert(blocks_.end(), blocks.begin(), blocks.end());
        auto added = [&](const QString& path, const Interfaces& interfaces) {
            QDBusMessage signal =
                QDBusMessage::createSignal(UdisksRoot, ObjectManager, QStringLiteral("InterfacesAdded"));
            signal << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
            announcements.push_back(signal);
        };
        // The drive goes first because each block refers to it by path.
        added(drivePath(drive.id), interfacesOf(drive));
        for (const FakeBlock& block : blocks)
            added(blockPath(block.name), interfacesOf(block));
    }
    for (const QDBusMessage& signal : announcements)
        send(signal);
}

void FakeUdisks::setMountPoints(const QString& blockName, const QByteArrayList& mountPoints)
{
    {
        QMutexLocker lock(&mutex_);
        for (FakeBlock& block : blocks_)
            if (block.name == blockName)
                block.mountPoints = mountPoints;
    }
    // Announced even if no block has this name, in which case the lists stay as they were.
    QDBusMessage signal = QDBusMessage::createSignal(
        blockPath(blockName), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values and the names of values to fetch again, of
    // which there are none.
    signal << FilesystemInterface << QVariantMap{{QStringLiteral("MountPoints"), QVariant::fromValue(mountPoints)}}
           << QStringList();
    send(signal);
}

void FakeUdisks::pullOut(const QString& driveId)
{
    std::vector<QDBusMessage> announcements;
    {
        QMutexLocker lock(&mutex_);
        auto removed = [&](const QString& path, const QStringList& interfaces) {
            QDBusMessage signal =
                QDBusMessage::createSignal(UdisksRoot, ObjectManager, QStringLiteral("InterfacesRemoved"));
            signal << QVariant::fromValue(QDBusObjectPath(path)) << interfaces;
            announcements.push_back(signal);
        };
        // The messages are built before the erasing below, as they need the blocks' interfaces.
        // Blocks go before their drive, the reverse of plugIn.
        for (const FakeBlock& block : blocks_)
            if (block.driveId == driveId)
                removed(blockPath(block.name), interfacesOf(block).keys());
        removed(drivePath(driveId), {DriveInterface});
        std::erase_if(blocks_, [&](const FakeBlock& block) { return block.driveId == driveId; });
        std::erase_if(drives_, [&](const FakeDrive& drive) { return drive.id == driveId; });
    }
    for (const QDBusMessage& signal : announcements)
        send(signal);
}

bool FakeUdisks::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Held for the whole answer; managedObjects and unmount rely on that and do not lock.
    QMutexLocker lock(&mutex_);
    // Left out of the log, so a test can expect no calls after a mere listing.
    if (message.member() == QStringLiteral("GetManagedObjects")) {
        connection.send(message.createReply(QVariant::fromValue(managedObjects())));
        return true;
    }
    // Logged before the failure is looked up, so refused requests count too.
    calls_.push_back({message.path(), message.member(), optionsOf(message)});
    const QString failure = failures_.value(message.path() + QLatin1Char(' ') + message.member());
    if (!failure.isEmpty()) {
        connection.send(message.createErrorReply(failure, QStringLiteral("refused by the test")));
        return true;
    }
    // Unmount is the one request that changes the lists. After PowerOff or Eject the drive stays
    // until pullOut.
    if (message.member() == QStringLiteral("Unmount"))
        unmount(message.path());
    connection.send(message.createReply());
    return true;
}

// Sends no PropertiesChanged; a test that needs the signal uses setMountPoints.
void FakeUdisks::unmount(const QString& path)
{
    for (FakeBlock& block : blocks_)
        if (blockPath(block.name) == path)
            block.mountPoints.clear();
}

void FakeUdisks::send(const QDBusMessage& signal)
{
    if (signalConnection_)
        signalConnection_->send(signal);
}

Interfaces FakeUdisks::interfacesOf(const FakeDrive& drive) const
{
    return {{DriveInterface,
             {
                 {QStringLiteral("Removable"), drive.removable},
                 {QStringLiteral("MediaRemovable"), drive.mediaRemovable},
                 {QStringLiteral("CanPowerOff"), drive.canPowerOff},
             }}};
}

Interfaces FakeUdisks::interfacesOf(const FakeBlock& block) const
{
    Interfaces interfaces;
    interfaces[BlockInterface] = {
        {QStringLiteral("Device"), nulTerminated(QStringLiteral("/dev/") + block.name)},
        {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath(block.driveId)))},
        {QStringLiteral("IdLabel"), block.label},
        {QStringLiteral("IdUUID"), block.uuid},
    };
    if (block.partition)
        interfaces[PartitionInterface] = {};
    // An unmounted file system still has this interface, with an empty list; a block without a
    // file system lacks it altogether.
    if (block.fileSystem)
        interfaces[FilesystemInterface] = {{QStringLiteral("MountPoints"), QVariant::fromValue(block.mountPoints)}};
    return interfaces;
}

ManagedObjects FakeUdisks::managedObjects() const
{
    ManagedObjects objects;
    for (const FakeDrive& drive : drives_)
        objects[QDBusObjectPath(drivePath(drive.id))] = interfacesOf(drive);
    for (const FakeBlock& block : blocks_)
        objects[QDBusObjectPath(blockPath(block.name))] = interfacesOf(block);
    return objects;
}

// Qt can only pack these nested maps into messages once their types are registered, so this comes
// before any traffic.
FakeUdisksBus::FakeUdisksBus()
{
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    serviceThread_.start();
}

// Connections end first, so that no new call comes in while the thread stops. The wait is needed
// because destroying a running QThread aborts the program.
FakeUdisksBus::~FakeUdisksBus()
{
    for (const QString& name : connectionNames_)
        QDBusConnection::disconnectFromBus(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
    serviceThread_.quit();
    serviceThread_.wait();
}

bool FakeUdisksBus::start(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks)
{
    if (bus_.address().isEmpty())
        return false;
    fake_ = std::make_unique<FakeUdisks>(std::move(drives), std::move(blocks));
    QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fake-udisks"));
    // SubPath sends calls for all paths below the root to this one object.
    if (!connection.registerVirtualObject(UdisksRoot, fake_.get(), QDBusConnection::SubPath))
        return false;
    // Registering gives the object helpers of its own, which must move along with it.
    fake_->moveToThread(&serviceThread_);
    fake_->setSignalConnection(connection);
    // The name is taken last, so whoever sees the service finds its objects ready.
    return connection.registerService(UdisksService);
}

QDBusConnection FakeUdisksBus::client(const QString& name)
{
    // Kept for the destructor, since a named connection lives on until it is ended by name.
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(bus_.address(), name);
}

}  // namespace nimbra
