#include "gui/EjectAction.h"
#include "os/drives/UdisksDrives.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using os::UdisksDrives;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString UdisksService = QStringLiteral("org.freedesktop.UDisks2");
const QString UdisksRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString BusyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
const std::string BusyText = "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。";
const std::string NotFoundText = "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。";
const std::string NoServiceText = "ディスク管理サービス(UDisks2)に接続できないため取り出せません。";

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

QString drivePath(const QString& id) { return UdisksRoot + QStringLiteral("/drives/") + id; }
QString blockPath(const QString& name) { return UdisksRoot + QStringLiteral("/block_devices/") + name; }

QByteArray nulTerminated(const QString& text)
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
std::vector<FakeDrive> machineDrives()
{
    return {
        {QStringLiteral("Fixed"), false, false, false},
        {QStringLiteral("Stick"), true, false, true},
        {QStringLiteral("Reader"), false, true, false},
        {QStringLiteral("OldStick"), true, false, false},
    };
}

std::vector<FakeBlock> machineBlocks()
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

// Stands in for the message boxes and keeps what they would have shown.
struct ShownBoxes {
    std::vector<std::tuple<BoxKind, std::string, Buttons>> boxes;
    ShowMessage show()
    {
        return [this](BoxKind kind, const std::string& text, Buttons buttons) {
            boxes.emplace_back(kind, text, buttons);
            return Answer::Ok;
        };
    }
};

auto warningBox(const std::string& text) { return std::vector{std::make_tuple(BoxKind::Warning, text, Buttons::Ok)}; }

class DrivesTest : public ::testing::Test {
protected:
    DrivesTest()
    {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toUtf8());
        // The service answers from a thread of its own while the drive calls block this one.
        serviceThread_.start();
    }
    ~DrivesTest() override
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

TEST_F(DrivesTest, ListsRemovableDrivesWithLabelsAndMountPoints)
{
    startUdisks();
    const std::vector<DriveInfo> drives = client().drives();

    ASSERT_EQ(drives.size(), 3u);  // the fixed disk sda is not offered
    EXPECT_EQ(drives[0].device, "sdb");
    EXPECT_EQ(drives[0].label, "表STICK");
    EXPECT_EQ(drives[0].mountPoints, std::vector<std::string>{"/media/user/表STICK"});
    EXPECT_EQ(drives[1].device, "sdc");
    EXPECT_TRUE(drives[1].label.empty());
    EXPECT_TRUE(drives[1].mountPoints.empty());
    EXPECT_EQ(drives[2].device, "sdd");
    for (const DriveInfo& drive : drives)
        EXPECT_TRUE(drive.removable) << drive.device;
    EXPECT_TRUE(fake_->calls().empty()) << "listing must not ask for anything";
}

TEST_F(DrivesTest, EjectsAnUnmountedDriveByPowerOffOrElseByEject)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    blocks[3].mountPoints.clear();
    startUdisks(machineDrives(), blocks);
    UdisksDrives drives = client();

    EXPECT_EQ(drives.eject("sdb"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdd"), EjectResult::Ejected);
    EXPECT_EQ(drives.eject("sdc"), EjectResult::Ejected);
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"PowerOff Stick", "Eject OldStick", "Eject Reader"}));
}

TEST_F(DrivesTest, UnmountsEveryMountedFileSystemBeforePoweringOff)
{
    std::vector<FakeBlock> blocks = machineBlocks();
    blocks[4].mountPoints = {nulTerminated(QStringLiteral("/media/user/DATA"))};
    startUdisks(machineDrives(), blocks);

    ShownBoxes shown;
    UdisksDrives drives = client();

    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::Ejected);
    EXPECT_TRUE(shown.boxes.empty()) << "success is silent";
    EXPECT_EQ(fake_->callNames(), (std::vector<QString>{"Unmount sdb1", "Unmount sdb2", "PowerOff Stick"}));
}

TEST_F(DrivesTest, EveryRequestForbidsInteractionAndNeverForces)
{
    startUdisks();
    UdisksDrives drives = client();
    drives.eject("sdb");
    drives.eject("sdd");

    const std::vector<Call> calls = fake_->calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& call : calls) {
        EXPECT_EQ(call.options.value(QStringLiteral("auth.no_user_interaction")), QVariant(true))
            << call.member.toStdString();
        EXPECT_FALSE(call.options.contains(QStringLiteral("force"))) << call.member.toStdString();
    }
}

struct RefusalCase {
    const char* name;
    QString path;
    QString member;
    QString errorName;
    EjectResult expected;
    std::vector<QString> calls;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DrivesRefusalTest : public DrivesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DrivesRefusalTest, StopsAtTheRefusalWithTheBusyWarning)
{
    const RefusalCase& c = GetParam();
    startUdisks();
    fake_->failWith(c.path, c.member, c.errorName);

    ShownBoxes shown;
    UdisksDrives drives = client();

    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), c.expected);
    EXPECT_EQ(fake_->callNames(), c.calls);
    EXPECT_EQ(shown.boxes, warningBox(BusyText));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DrivesRefusalTest,
    ::testing::Values(RefusalCase{"FileSystemBusy",
                                  blockPath(QStringLiteral("sdb1")),
                                  QStringLiteral("Unmount"),
                                  BusyError,
                                  EjectResult::Busy,
                                  {"Unmount sdb1"}},
                      RefusalCase{"PowerOffNotAuthorized",
                                  drivePath(QStringLiteral("Stick")),
                                  QStringLiteral("PowerOff"),
                                  QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                  EjectResult::Busy,
                                  {"Unmount sdb1", "PowerOff Stick"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DrivesTest, UnknownOrFixedDriveIsNotTouched)
{
    startUdisks();
    UdisksDrives drives = client();

    for (const std::string device : {"sda", "sda1", "sdx", "", "0"}) {
        ShownBoxes shown;
        EXPECT_EQ(ejectSelectedDrive(device, drives, shown.show()), EjectResult::NotFound) << device;
        EXPECT_EQ(shown.boxes, warningBox(NotFoundText)) << device;
    }
    EXPECT_TRUE(fake_->calls().empty()) << "nothing of the fixed disk may be unmounted";
}

TEST_F(DrivesTest, WithoutTheDiskServiceThereAreNoDrivesAndEjectWarns)
{
    // The bus runs, but nobody owns the UDisks2 name.
    UdisksDrives drives = client();
    EXPECT_TRUE(drives.drives().empty());

    ShownBoxes shown;
    EXPECT_EQ(ejectSelectedDrive("sdb", drives, shown.show()), EjectResult::NoService);
    EXPECT_EQ(shown.boxes, warningBox(NoServiceText));
}

TEST_F(DrivesTest, WithoutABusThereAreNoDrivesAndEjectWarns)
{
    const QString nowhere = QStringLiteral("unix:path=") + home_.filePath(QStringLiteral("no-bus"));
    UdisksDrives drives(QDBusConnection::connectToBus(nowhere, QStringLiteral("drives-client")));
    EXPECT_TRUE(drives.drives().empty());
    EXPECT_EQ(drives.eject("sdb"), EjectResult::NoService);
}

}  // namespace
}  // namespace nimbra
