#pragma once

#include "os/DiskArrivals.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;

namespace nimbra::os {

// The mounts the UDisks2 disk service announces on the bus: a file system object that
// appears mounted, or whose mount points change from none to some. It keeps what it last
// heard of each file system, so that a file system mounted a second time is not told
// again, and one already mounted when the service (or the program) starts is not told.
// Only the service's own signals count: the bus names their sender.
class UdisksDiskArrivals : public QObject, public DiskArrivals {
    Q_OBJECT

public:
    explicit UdisksDiskArrivals(Mounted mounted, QDBusConnection bus = QDBusConnection::systemBus());

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);

private:
    struct KnownFileSystem {
        QString uuid;
        bool mounted = false;
    };

    void takeStock();
    void uuidChanged(const QString& path, const QVariantMap& blockProperties);
    void mountPointsChanged(const QString& path, const std::vector<std::string>& mountPoints);

    Mounted mounted_;
    QDBusConnection bus_;
    QDBusServiceWatcher* serviceWatcher_;
    QMap<QString, KnownFileSystem> fileSystems_;
};

}  // namespace nimbra::os
