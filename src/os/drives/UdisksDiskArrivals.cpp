/*
 * Turns UDisks2 signals into one callback for a file system that goes from unmounted to mounted.
 * The three slots reduce their messages to an object path plus properties, and uuidChanged and
 * mountPointsChanged merge those into fileSystems_, which is keyed by that path. takeStock fills
 * the same map without calling back, which gives the baseline later signals are compared with. The
 * callback is made in mountPointsChanged alone, so a UUID has to be stored before the mount points
 * of the same object are handled.
 */
#include "os/drives/UdisksDiskArrivals.h"

#include "os/drives/UdisksObjects.h"
#include "os/posix/PosixVolumes.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace nimbra::os {

using namespace udisks;

namespace {

const QString MountPointsProperty = QStringLiteral("MountPoints");
const QString UuidProperty = QStringLiteral("IdUUID");

// Qt leaves a nested dictionary marshalled inside the variant, so it is streamed out here instead
// of being converted with a plain cast.
Interfaces interfacesOf(const QVariant& value)
{
    Interfaces interfaces;
    qvariant_cast<QDBusArgument>(value) >> interfaces;
    return interfaces;
}

}  // namespace

UdisksDiskArrivals::UdisksDiskArrivals(Mounted mounted, QDBusConnection bus)
    : mounted_(std::move(mounted)), bus_(std::move(bus)),
      serviceWatcher_(new QDBusServiceWatcher(Service, bus_, QDBusServiceWatcher::WatchForRegistration, this))
{
    // Listening first, then reading the tree: a mount between the two is heard, never missed.
    bus_.connect(Service, RootPath, ObjectManagerInterface, QStringLiteral("InterfacesAdded"), this,
                 SLOT(interfacesAdded(QDBusMessage)));
    bus_.connect(Service, RootPath, ObjectManagerInterface, QStringLiteral("InterfacesRemoved"), this,
                 SLOT(interfacesRemoved(QDBusMessage)));
    // The empty path subscribes to the signal from any object of the service; propertiesChanged
    // then learns from message.path() which one changed.
    bus_.connect(Service, QString(), PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    // A service that starts anew finds its disks mounted already: none of them arrived.
    connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { takeStock(); });
    takeStock();
}

void UdisksDiskArrivals::takeStock()
{
    // Cleared before the call, so that without an answer nothing from an earlier service lingers
    // and a path heard of later starts as unmounted.
    fileSystems_.clear();
    const auto objects = managedObjects(bus_);
    if (!objects)
        return;
    for (auto object = objects->begin(); object != objects->end(); ++object) {
        const Interfaces& interfaces = object.value();
        if (!interfaces.contains(FilesystemInterface))
            continue;
        KnownFileSystem& known = fileSystems_[object.key().path()];
        known.uuid = interfaces[BlockInterface].value(UuidProperty).toString();
        known.mounted = !byteStrings(interfaces[FilesystemInterface].value(MountPointsProperty)).empty();
    }
}

void UdisksDiskArrivals::interfacesAdded(const QDBusMessage& message)
{
    if (message.arguments().size() != 2)
        return;
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const Interfaces interfaces = interfacesOf(message.arguments().at(1));
    // The UUID goes first: one signal can bring both interfaces, and mountPointsChanged drops an
    // arrival whose UUID is still empty.
    if (interfaces.contains(BlockInterface))
        uuidChanged(path, interfaces[BlockInterface]);
    if (interfaces.contains(FilesystemInterface))
        mountPointsChanged(path, byteStrings(interfaces[FilesystemInterface].value(MountPointsProperty)));
}

// A disk pulled out takes its objects along; plugged in again, it is new.
void UdisksDiskArrivals::interfacesRemoved(const QDBusMessage& message)
{
    if (message.arguments().size() != 2)
        return;
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const QStringList interfaces = message.arguments().at(1).toStringList();
    if (interfaces.contains(FilesystemInterface) || interfaces.contains(BlockInterface))
        fileSystems_.remove(path);
}

void UdisksDiskArrivals::propertiesChanged(const QDBusMessage& message)
{
    if (message.arguments().size() < 2)
        return;
    const QString interface = message.arguments().at(0).toString();
    const QVariantMap changed = variantMap(message.arguments().at(1));
    // A Filesystem change without MountPoints is passed over. Read as an empty list, it would mark
    // the file system unmounted, and the next mount point signal would announce it a second time.
    if (interface == BlockInterface)
        uuidChanged(message.path(), changed);
    else if (interface == FilesystemInterface && changed.contains(MountPointsProperty))
        mountPointsChanged(message.path(), byteStrings(changed.value(MountPointsProperty)));
}

void UdisksDiskArrivals::uuidChanged(const QString& path, const QVariantMap& blockProperties)
{
    // A signal lists just the properties that changed, so a missing UUID means the stored one
    // still holds.
    if (blockProperties.contains(UuidProperty))
        fileSystems_[path].uuid = blockProperties.value(UuidProperty).toString();
}

// A file system without a UUID cannot be told from another, so it is tied to no job.
void UdisksDiskArrivals::mountPointsChanged(const QString& path, const std::vector<std::string>& mountPoints)
{
    KnownFileSystem& known = fileSystems_[path];
    // For example, an unknown path with one mount point arrives; a second mount point added later
    // does not, since mounted is already true; an empty list resets it, and the next mount arrives
    // again.
    const bool arrived = !known.mounted && !mountPoints.empty();
    known.mounted = !mountPoints.empty();
    if (arrived && !known.uuid.isEmpty())
        mounted_({posix::volumeIdOfUuid(known.uuid.toStdString()), mountPoints.front()});
}

std::unique_ptr<DiskArrivals> makeSystemDiskArrivals(DiskArrivals::Mounted mounted)
{
    return std::make_unique<UdisksDiskArrivals>(std::move(mounted));
}

}  // namespace nimbra::os
