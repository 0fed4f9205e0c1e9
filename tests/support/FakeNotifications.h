#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>

#include <vector>

namespace nimbra::test {

// The desktop's notification service as far as Nimbra uses it: Notify is recorded and
// answered with a new id, and a click is sent back as ActionInvoked.
class FakeNotifications : public QDBusVirtualObject {
public:
    struct Notification {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    std::vector<Notification> received() const
    {
        QMutexLocker lock(&mutex_);
        return received_;
    }

    // What the service sends when the person clicks notification `id`.
    static void click(QDBusConnection& bus, uint id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("Notify") || message.arguments().size() != 8)
            return false;
        const QList<QVariant> arguments = message.arguments();
        QMutexLocker lock(&mutex_);
        const uint id = static_cast<uint>(received_.size()) + 1;
        received_.push_back({id, arguments[3].toString(), arguments[4].toString(), arguments[5].toStringList()});
        connection.send(message.createReply(QVariant::fromValue(id)));
        return true;
    }

private:
    mutable QMutex mutex_;
    std::vector<Notification> received_;
};

}  // namespace nimbra::test
