#pragma once

#include <QString>

namespace nimbra::gui {

// Whether the companion starts with the person's desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/nimbra.desktop) on Linux, the current user's Run value on
// Windows. Each names the program by its real path, quoted, with --background.
class DesktopAutostart {
public:
    // `place`: the autostart folder (Linux) or the registry key of the Run values
    // (Windows); empty for the system's own.
    explicit DesktopAutostart(QString place = {});

    // Writes or removes the entry; false with the reason in `failure` when it could not.
    bool apply(bool on, const QString& programPath, QString& failure);
    bool isOn() const;

    // What the entry runs: the quoted program path and --background.
    static QString command(const QString& programPath);

private:
    QString place_;
};

}  // namespace nimbra::gui
