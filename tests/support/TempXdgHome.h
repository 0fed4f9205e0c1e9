#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// Points the user's configuration and state folders into a temporary folder while it
// lives, so that nothing a test runs (Qt's own file dialog remembers its places) writes
// into the real ones.
class TempXdgHome {
public:
    TempXdgHome() : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldState_(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", QDir(home_.path()).filePath(QStringLiteral("state")).toUtf8());
    }
    ~TempXdgHome()
    {
        restore("XDG_CONFIG_HOME", oldConfig_);
        restore("XDG_STATE_HOME", oldState_);
    }
    TempXdgHome(const TempXdgHome&) = delete;
    TempXdgHome& operator=(const TempXdgHome&) = delete;

    QString path() const { return home_.path(); }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir home_;
    QByteArray oldConfig_;
    QByteArray oldState_;
};
