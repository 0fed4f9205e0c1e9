#pragma once

#include "support/PrivateBus.h"

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace nimbra {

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

    QString name;
    QString driveId;
    bool partition = false;
    bool fileSystem = false;
    QString label;
    QByteArrayList mountPoints;
    QString uuid;
};

struct Call {
    QString path;
    QString member;
    QVariantMap options;
};

QString drivePath(const QString& id);
QString blockPath(const QString& name);
QByteArray nulTerminated(const QString& text);

// The part of UDisks2 that the eject and the disk arrivals use: the object tree, unmount,
// power-off and eject, and the signals of disks plugged in, mounted and pulled out. It
// records every request, and answers a request named in failures with that error.
class FakeUdisks : public QDBusVirtualObject {
public:
    FakeUdisks(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks);

    // Announces what is new on `connection`, as the service does.
    void setSignalConnection(const QDBusConnection& connection);

    void failWith(const QString& path, const QString& member, const QString& errorName);
    std::vector<Call> calls() const;
    // "Member object" for each request, the object by the last part of its path.
    std::vector<QString> callNames() const;

    // A drive with its block devices appears; its file systems are mounted as the blocks say.
    void plugIn(const FakeDrive& drive, const std::vector<FakeBlock>& blocks);
    // The file system of the block changes its mount points.
    void setMountPoints(const QString& blockName, const QByteArrayList& mountPoints);
    // The drive and its blocks go.
    void pullOut(const QString& driveId);

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QMap<QString, QVariantMap> interfacesOf(const FakeDrive& drive) const;
    QMap<QString, QVariantMap> interfacesOf(const FakeBlock& block) const;
    QMap<QDBusObjectPath, QMap<QString, QVariantMap>> managedObjects() const;
    void unmount(const QString& path);
    void send(const QDBusMessage& signal);

    mutable QMutex mutex_;
    std::vector<FakeDrive> drives_;
    std::vector<FakeBlock> blocks_;
    QMap<QString, QString> failures_;
    std::vector<Call> calls_;
    std::unique_ptr<QDBusConnection> signalConnection_;
};

// The fake service on a bus of its own, answering from a thread of its own while the
// clients' calls block the test's thread.
class FakeUdisksBus {
public:
    FakeUdisksBus();
    ~FakeUdisksBus();
    FakeUdisksBus(const FakeUdisksBus&) = delete;
    FakeUdisksBus& operator=(const FakeUdisksBus&) = delete;

    // False when the bus or the service could not be had.
    bool start(std::vector<FakeDrive> drives, std::vector<FakeBlock> blocks);
    // A connection of a client's of its own name.
    QDBusConnection client(const QString& name);

    FakeUdisks& fake() { return *fake_; }
    const PrivateBus& bus() const { return bus_; }

private:
    PrivateBus bus_;
    QThread serviceThread_;
    std::unique_ptr<FakeUdisks> fake_;
    std::vector<QString> connectionNames_;
};

}  // namespace nimbra
