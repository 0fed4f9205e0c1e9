/*
 * Lists removable drives and ejects them, both from a snapshot of the UDisks2 object tree taken
 * anew for the call. Whether a drive is removable stands on its drive object, while device name,
 * label and mount points stand on block objects, so the two are joined by the drive's object path.
 * removableDrives does this by letting addBlock merge the sorted blocks into the drives they
 * belong to. An eject unmounts the drive's mounted file systems one after the other and then sends
 * a last request to the drive itself.
 */
#include "os/drives/UdisksDrives.h"
#include "os/drives/UdisksObjects.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <optional>

namespace nimbra::os {

namespace {

using namespace udisks;

// Unmounting writes back whatever the medium still owes, which takes minutes on a slow
// stick; the bus's default of 25 seconds would report such a drive as refused.
constexpr int EjectRequestTimeoutMs = 10 * 60 * 1000;

// What is needed of a block object, be it a whole disk or a partition; drivePath is the key that
// ties it to a Drive.
struct Block {
    QString path;
    QString drivePath;
    std::string device;
    bool partition = false;
    bool fileSystem = false;
    std::string label;
    std::vector<std::string> mountPoints;
};

// A DriveInfo for the caller together with the object paths that eject needs for its requests.
struct Drive {
    QString path;
    bool canPowerOff = false;
    DriveInfo info;
    std::vector<QString> mountedFileSystems;
};

// "/dev/sdb1" gives "sdb1". Without a slash, npos + 1 wraps to 0 and the whole text is kept.
std::string deviceName(const QByteArray& devicePath)
{
    const std::string path = bytesText(devicePath);
    return path.substr(path.find_last_of('/') + 1);
}

std::vector<Block> blocksByDevice(const ManagedObjects& objects)
{
    std::vector<Block> blocks;
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        const Interfaces& interfaces = object.value();
        if (!interfaces.contains(BlockInterface))
            continue;
        const QVariantMap& properties = interfaces[BlockInterface];
        Block block;
        block.path = object.key().path();
        block.drivePath = properties.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
        block.device = deviceName(properties.value(QStringLiteral("Device")).toByteArray());
        block.partition = interfaces.contains(PartitionInterface);
        block.fileSystem = interfaces.contains(FilesystemInterface);
        block.label = properties.value(QStringLiteral("IdLabel")).toString().toStdString();
        if (block.fileSystem)
            block.mountPoints = byteStrings(interfaces[FilesystemInterface].value(QStringLiteral("MountPoints")));
        blocks.push_back(std::move(block));
    }
    // The order decides what addBlock meets first, and so which label a drive gets. It is plain
    // text order: "sdb" comes before "sdb1", and "sdb10" before "sdb2".
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.device < b.device; });
    return blocks;
}

// The drives come back without a device name, since that is known to their blocks; addBlock fills
// it in.
std::vector<Drive> removableDriveObjects(const ManagedObjects& objects)
{
    std::vector<Drive> drives;
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        if (!object.value().contains(DriveInterface))
            continue;
        const QVariantMap& properties = object.value()[DriveInterface];
        if (!properties.value(QStringLiteral("Removable")).toBool()
            && !properties.value(QStringLiteral("MediaRemovable")).toBool())
            continue;
        Drive drive;
        drive.path = object.key().path();
        drive.canPowerOff = properties.value(QStringLiteral("CanPowerOff")).toBool();
        drive.info.removable = true;
        drives.push_back(std::move(drive));
    }
    return drives;
}

// Relies on blocks coming in device order, because the first name and the first label that is not
// empty win. With "sdb", "sdb1" labelled A and mounted, and "sdb2" labelled B and not mounted, the
// drive becomes "sdb" with label A, one mount point and one file system to unmount.
void addBlock(Drive& drive, const Block& block)
{
    if (!block.partition && drive.info.device.empty())
        drive.info.device = block.device;
    if (!block.fileSystem)
        return;
    if (drive.info.label.empty())
        drive.info.label = block.label;
    drive.info.mountPoints.insert(drive.info.mountPoints.end(), block.mountPoints.begin(), block.mountPoints.end());
    if (!block.mountPoints.empty())
        drive.mountedFileSystems.push_back(block.path);
}

// A drive is named by its whole-disk block device; one without any cannot be named and is left out.
std::vector<Drive> removableDrives(const ManagedObjects& objects)
{
    std::vector<Drive> drives = removableDriveObjects(objects);
    for (const Block& block : blocksByDevice(objects)) {
        auto owner =
            std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.path == block.drivePath; });
        if (owner != drives.end())
            addBlock(*owner, block);
    }
    std::erase_if(drives, [](const Drive& d) { return d.info.device.empty(); });
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.info.device < b.info.device; });
    return drives;
}

// Whatever is not recognised counts as Busy, including a request that timed out or was not
// authorised.
EjectResult resultOf(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected: return EjectResult::NoService;
    case QDBusError::UnknownObject: return EjectResult::NotFound;  // gone since it was listed
    default: return EjectResult::Busy;
    }
}

// Forbidding interaction makes the system refuse what would need a password instead of asking.
std::optional<EjectResult> request(const QDBusConnection& bus, const QString& path, const QString& interface,
                                   const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, method);
    call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), true}};
    // Blocks the calling thread until the reply or the timeout, which applies to each request
    // separately. An empty result means success.
    const QDBusMessage reply = bus.call(call, QDBus::Block, EjectRequestTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return resultOf(QDBusError(reply));
}

}  // namespace

UdisksDrives::UdisksDrives(QDBusConnection bus) : bus_(std::move(bus)) {}

// Without a bus or a service the list is empty, just as when no drive is plugged in.
std::vector<DriveInfo> UdisksDrives::drives()
{
    std::vector<DriveInfo> infos;
    if (const auto objects = managedObjects(bus_))
        for (Drive& drive : removableDrives(*objects))
            infos.push_back(std::move(drive.info));
    return infos;
}

// `device` is a bare name as drives() gives it, such as "sdb". The tree is read again, so mounts
// made since the listing are unmounted too.
EjectResult UdisksDrives::eject(const std::string& device)
{
    const auto objects = managedObjects(bus_);
    if (!objects)
        return EjectResult::NoService;
    const std::vector<Drive> drives = removableDrives(*objects);
    const auto drive =
        std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.info.device == device; });
    if (drive == drives.end())
        return EjectResult::NotFound;
    // The first refusal ends the eject before the drive is touched; file systems unmounted up to
    // then stay unmounted.
    for (const QString& fileSystem : drive->mountedFileSystems)
        if (const auto refused = request(bus_, fileSystem, FilesystemInterface, QStringLiteral("Unmount")))
            return *refused;
    // Both methods belong to the drive object, not to its blocks, and are called once nothing
    // found mounted in the snapshot is left to unmount.
    const QString method = drive->canPowerOff ? QStringLiteral("PowerOff") : QStringLiteral("Eject");
    return request(bus_, drive->path, DriveInterface, method).value_or(EjectResult::Ejected);
}

std::unique_ptr<DriveService> makeSystemDrives() { return std::make_unique<UdisksDrives>(); }

}  // namespace nimbra::os
