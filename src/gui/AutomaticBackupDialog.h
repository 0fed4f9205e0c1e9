#pragma once

#include "core/settings/CompanionSettings.h"
#include "core/texts/Texts.h"
#include "gui/SettingsBinder.h"

#include <QDialog>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace nimbra {
class AppSettings;
}  // namespace nimbra

// "自動バックアップ": what the companion does by itself. Its values come from the settings
// file when it opens and go back to it with OK, which also writes or removes the entry
// that starts the companion with the desktop; Cancel changes nothing.
class AutomaticBackupDialog : public QDialog {
    Q_OBJECT
public:
    // `autostartPlace`: where the start entry goes; empty for the system's own place.
    AutomaticBackupDialog(nimbra::AppSettings& saved, QString autostartPlace, QWidget* parent = nullptr);

    const nimbra::CompanionSettings& values() const { return values_; }

    void accept() override;

private:
    QLayout* createSchedulePart();
    QCheckBox* addCheckBox(QBoxLayout* column, const char* name, nimbra::texts::Id caption,
                           bool nimbra::CompanionSettings::*value, int indent = 0);
    // The time and the hours take input only while their choice is made.
    void followScheduleChoice();
    bool applyAutostart();

    nimbra::AppSettings& saved_;
    QString autostartPlace_;
    nimbra::CompanionSettings values_;
    nimbra::gui::SettingsBinder binder_;
    QButtonGroup* scheduleChoice_ = nullptr;
    QLineEdit* timeEdit_ = nullptr;
    QWidget* hoursBox_ = nullptr;
};
