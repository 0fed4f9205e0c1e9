/*
 * Starts a private message bus while the constructor runs and stops it in the destructor, handing
 * clients the address the daemon printed.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace nimbra {

// A dbus-daemon of the test's own, so that no test needs or touches the system bus.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // With unix:dir the daemon picks the socket's name inside the temporary directory, so the
        // address can't be known until it is printed.
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        // Staying in the foreground keeps the daemon the direct child that terminate() signals;
        // descriptor 1 sends its address to the pipe read below.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        // Blocks for up to 30 seconds; if no output comes, address_ stays empty.
        if (daemon_.waitForReadyRead(30000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    const QString& address() const { return address_; }

private:
    // Declared before daemon_ so that it is destroyed after it, as the directory holds the
    // daemon's config and socket.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

}  // namespace nimbra
