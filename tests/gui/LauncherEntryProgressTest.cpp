/*
 * Checks the progress signals that a dock receives over D-Bus. The listener and the sender have
 * separate connections to a private bus; the test changes a window's progress, runs the event loop
 * until the signals are in, then compares their arguments in order. The moc file is included at
 * the end because a class with Q_OBJECT is defined in this source file.
 */
#include "gui/LauncherEntryProgress.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

// What a dock hears on the session bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherListener(QDBusConnection bus) : bus_(std::move(bus))
    {
        // The empty service and path match any sender, so only interface and signal name count.
        bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                     QStringLiteral("Update"), this, SLOT(heard(QDBusMessage)));
    }
    // Waits until `count` updates have come, or a while.
    void awaitUpdates(qsizetype count)
    {
        // The limit of ten seconds lets a missing signal fail the count check instead of hanging
        // the test.
        QDeadlineTimer deadline(10000);
        while (updates.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QList<QDBusMessage> updates;

public slots:
    void heard(const QDBusMessage& message) { updates << message; }

private:
    QDBusConnection bus_;
};

TEST(LauncherEntryProgressTest, TellsTheDockTheShareDoneOnlyWhenItChangesAndHidesIt)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    LauncherListener dock(QDBusConnection::connectToBus(bus.address(), QStringLiteral("dock")));
    gui::LauncherEntryProgress progress(QDBusConnection::connectToBus(bus.address(), QStringLiteral("program")));
    QWidget window;
    progress.hide(window);  // nothing shown yet: nothing to take away
    progress.show(window, 0.25);
    progress.show(window, 0.2501);  // the same to a dock
    progress.show(window, 1.5);
    progress.hide(window);
    dock.awaitUpdates(3);
    ASSERT_EQ(dock.updates.size(), 3);
    const QString entry = QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName());
    struct Expected {
        double progress;
        bool visible;
    };
    // Five calls leave three signals: the first hide() and the step to 0.2501 send nothing, and
    // 1.5 is held to 1.0.
    const Expected expected[] = {{0.25, true}, {1.0, true}, {0.0, false}};
    for (int i = 0; i < 3; ++i) {
        const QList<QVariant> arguments = dock.updates[i].arguments();
        ASSERT_EQ(arguments.size(), 2);
        EXPECT_EQ(arguments[0].toString(), entry);
        const QVariantMap properties = qdbus_cast<QVariantMap>(arguments[1]);
        EXPECT_EQ(properties.value(QStringLiteral("progress")).toDouble(), expected[i].progress) << i;
        EXPECT_EQ(properties.value(QStringLiteral("progress-visible")).toBool(), expected[i].visible) << i;
    }
}

}  // namespace
}  // namespace nimbra

#include "LauncherEntryProgressTest.moc"
