/*
 * Sends two notifications through the notifier to a fake service on a private D-Bus daemon and
 * compares the bodies that arrive with what the service's capabilities call for. Service and
 * client are separate connections in one thread, so nothing arrives until the test runs the event
 * loop. The service must be registered before the notifier is made.
 */
#include "gui/FreedesktopNotifier.h"

#include "support/FakeNotifications.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace nimbra::test {
namespace {

// A file name's "&" reaches the person as "&": escaped for a service that reads the body
// as markup, as it is for one that shows plain text.
TEST(FreedesktopNotifierTest, BodyIsEscapedOnlyForAServiceThatReadsMarkup)
{
    const struct {
        const char* name;
        QStringList capabilities;
        QString sent;
    } cases[] = {
        {"markup", {QStringLiteral("body"), QStringLiteral("body-markup")}, QStringLiteral("a &amp; &lt;b&gt;.txt")},
        {"plain text", {QStringLiteral("body")}, QStringLiteral("a & <b>.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("service"));
        QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
        FakeNotifications service;
        service.setCapabilities(c.capabilities);
        ASSERT_TRUE(serviceBus.registerVirtualObject(QLatin1String(FakeNotifications::kPath), &service));
        ASSERT_TRUE(serviceBus.registerService(QLatin1String(FakeNotifications::kService)));
        {
            // The inner scope ends the notifier's life before the service name is given up and
            // both connections are closed.
            gui::FreedesktopNotifier notifier(clientBus);
            // The second is shown while the first waits for the service's capabilities.
            notifier.show(QStringLiteral("one"), QStringLiteral("a & <b>.txt"), {}, {});
            notifier.show(QStringLiteral("two"), QStringLiteral("a & <b>.txt"), {}, {});
            QElapsedTimer waited;
            waited.start();
            // Both ends need this thread's event loop to exchange messages. The loop leaves at the
            // second notification, or after 30 seconds so that a lost one fails the test and does
            // not hang it.
            while (service.received().size() < 2 && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const auto received = service.received();
            // Stops here on a wrong count, because the lines below index both entries.
            ASSERT_EQ(received.size(), 2u);
            EXPECT_EQ(received[0].summary, QStringLiteral("one"));
            EXPECT_EQ(received[1].summary, QStringLiteral("two"));
            for (const auto& notification : received)
                EXPECT_EQ(notification.body, c.sent);
        }
        serviceBus.unregisterService(QLatin1String(FakeNotifications::kService));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
}

}  // namespace
}  // namespace nimbra::test
