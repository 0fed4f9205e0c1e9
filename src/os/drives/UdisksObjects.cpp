/*
 * Fetches the UDisks2 object tree and turns bus values, whether already converted by Qt or still
 * marshalled, into plain strings and maps.
 */
#include "os/drives/UdisksObjects.h"

#include <QDBusArgument>
#include <QDBusMessage>

namespace nimbra::os::udisks {

std::string bytesText(const QByteArray& bytes)
{
    // The text ends before the first NUL; an array without one is taken whole.
    const qsizetype end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.left(end)).toStdString();
}

std::vector<std::string> byteStrings(const QVariant& value)
{
    QByteArrayList list;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        qvariant_cast<QDBusArgument>(value) >> list;
    else
        list = value.value<QByteArrayList>();
    std::vector<std::string> texts;
    for (const QByteArray& bytes : list)
        texts.push_back(bytesText(bytes));
    return texts;
}

QVariantMap variantMap(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value.toMap();
    QVariantMap map;
    qvariant_cast<QDBusArgument>(value) >> map;
    return map;
}

std::optional<ManagedObjects> managedObjects(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(Service, RootPath, ObjectManagerInterface, QStringLiteral("GetManagedObjects")));
    // The signature is checked before streaming, which presumes exactly this nesting. An error
    // reply gives nullopt, whereas a service without objects gives an empty map.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1
        || reply.signature() != QStringLiteral("a{oa{sa{sv}}}"))
        return std::nullopt;
    ManagedObjects objects;
    qvariant_cast<QDBusArgument>(reply.arguments().first()) >> objects;
    return objects;
}

}  // namespace nimbra::os::udisks
