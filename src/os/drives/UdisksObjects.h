#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

// What the UDisks2 clients of the OS layer share: the service's names and the reading of
// its object tree.
namespace nimbra::os::udisks {

inline const QString Service = QStringLiteral("org.freedesktop.UDisks2");
inline const QString RootPath = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString ObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
inline const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString PartitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// UDisks hands out file names as NUL-terminated byte strings.
std::string bytesText(const QByteArray& bytes);
// A list of such strings (the mount points), however the bus delivered it.
std::vector<std::string> byteStrings(const QVariant& value);
// A dictionary of the bus (a{sv}), however it was delivered.
QVariantMap variantMap(const QVariant& value);

// Every object of the service with its interfaces and their properties; nullopt without
// a bus or a service.
std::optional<ManagedObjects> managedObjects(const QDBusConnection& bus);

}  // namespace nimbra::os::udisks
