/*
 * Lets a person edit the settings for automatic runs and writes them only when OK is accepted. The
 * dialog works on its own copy, values_, and a binder pairs each input with one field of it:
 * loadAll fills the inputs once they are all built, and storeAll copies them back on acceptance.
 * Accepting then goes in steps, checking the time, saving the settings and applying the desktop
 * autostart, and a step that fails reports it and keeps the dialog open. Inputs that do not apply
 * to the current choices are disabled.
 */
#include "gui/AutomaticBackupDialog.h"

#include "core/common/PlatformError.h"
#include "core/run/Schedule.h"
#include "core/settings/AppSettings.h"
#include "gui/DesktopAutostart.h"
#include "gui/DialogFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/UiText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

using nimbra::CompanionSettings;
using nimbra::ScheduleKind;
using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

constexpr QSize kClientSize(430, 270);
constexpr int kIndent = 20;

}  // namespace

AutomaticBackupDialog::AutomaticBackupDialog(nimbra::AppSettings& saved, QString autostartPlace, QWidget* parent)
    : QDialog(parent), saved_(saved), autostartPlace_(std::move(autostartPlace)), values_(saved.readCompanionSettings())
{
    setObjectName(QStringLiteral("AutomaticBackupForm"));
    setWindowTitle(uiText(Id::AutomaticBackupTitle));
    nimbra::gui::setUpDialogFrame(*this, kClientSize.width(), kClientSize.height());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(6);
    addCheckBox(column, "StartWithDesktopCheckBox", Id::AutoStartWithDesktop, &CompanionSettings::startWithDesktop);
    column->addLayout(createSchedulePart());

    auto* reminderLabel = new QLabel(uiText(Id::AutoReminderDays), this);
    reminderLabel->setObjectName(QStringLiteral("ReminderDaysLabel"));
    reminderLabel->setWordWrap(true);
    auto* reminderDays = new QSpinBox(this);
    reminderDays->setObjectName(QStringLiteral("ReminderDaysSpinBox"));
    // A spin box holds its value within the range, so a stored number of days above 365 would be
    // shown as 365.
    reminderDays->setRange(0, 365);
    binder_.bind(
        reminderDays, [this] { return values_.reminderDays; }, [this](int days) { values_.reminderDays = days; });
    auto* reminderRow = new QHBoxLayout;
    reminderRow->addWidget(reminderLabel, 1);
    reminderRow->addWidget(reminderDays);
    column->addLayout(reminderRow);

    QCheckBox* diskRun = addCheckBox(column, "RunWhenDiskArrivesCheckBox", Id::AutoRunWhenDiskArrives,
                                     &CompanionSettings::runWhenDiskArrives);
    QCheckBox* eject = addCheckBox(column, "EjectAfterDiskRunCheckBox", Id::AutoEjectAfterDiskRun,
                                   &CompanionSettings::ejectAfterDiskRun, kIndent);
    // The eject belongs to the run when the disk arrives.
    connect(diskRun, &QCheckBox::toggled, eject, &QCheckBox::setEnabled);
    column->addStretch();
    QLayout* buttons = nimbra::gui::okCancelRow(*this, "OkBitBtn", "CancelBitBtn");
    column->addLayout(buttons);
    // The alignment can be set only once the button row is in the column, because the layout looks
    // the row up among its own items.
    column->setAlignment(buttons, Qt::AlignHCenter);

    // Loading has to follow every bind call. The two lines after it set the enabled states
    // directly, because toggled signals come only from a change: a disk box that starts unticked
    // and is loaded as unticked emits nothing, and the eject box would stay enabled.
    binder_.loadAll();
    eject->setEnabled(diskRun->isChecked());
    followScheduleChoice();
}

// Builds a box for any bool field of CompanionSettings, named by a pointer to member. The lambdas
// capture that pointer by value because they are called long after this function has returned. The
// indent is a left margin in pixels, used to show that one box depends on another.
QCheckBox* AutomaticBackupDialog::addCheckBox(QBoxLayout* column, const char* name, Id caption,
                                              bool CompanionSettings::*value, int indent)
{
    auto* box = new QCheckBox(uiText(caption), this);
    box->setObjectName(QLatin1String(name));
    binder_.bind(
        box, [this, value] { return values_.*value; }, [this, value](bool on) { values_.*value = on; });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(indent, 0, 0, 0);
    row->addWidget(box);
    column->addLayout(row);
    return box;
}

// Returns a layout without a parent; the caller's addLayout takes it over. The widgets belong to
// the dialog from the start.
QLayout* AutomaticBackupDialog::createSchedulePart()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    scheduleChoice_ = new QButtonGroup(this);
    auto choice = [this, grid](const char* name, Id caption, ScheduleKind kind) {
        auto* button = new QRadioButton(uiText(caption), this);
        button->setObjectName(QLatin1String(name));
        // The enum value serves both as the button's id and as its grid row. The time and hours
        // inputs are placed in rows 1 and 2 by plain numbers, so they stand beside their choices
        // only while Daily is 1 and EveryHours is 2.
        scheduleChoice_->addButton(button, static_cast<int>(kind));
        grid->addWidget(button, static_cast<int>(kind), 0);
    };
    choice("ScheduleOffRadioButton", Id::AutoScheduleOff, ScheduleKind::Off);
    choice("ScheduleDailyRadioButton", Id::AutoScheduleDaily, ScheduleKind::Daily);
    choice("ScheduleEveryRadioButton", Id::AutoScheduleEvery, ScheduleKind::EveryHours);
    binder_.bind(
        scheduleChoice_, [this] { return static_cast<int>(values_.scheduleKind); },
        [this](int kind) { values_.scheduleKind = static_cast<ScheduleKind>(kind); });
    // Connected before timeEdit_ and hoursBox_ are set, which followScheduleChoice dereferences.
    // This holds because no button is checked until loadAll. A change of choice signals both the
    // button left and the one chosen, so the slot may run twice; it reads the group's state afresh
    // each time.
    connect(scheduleChoice_, &QButtonGroup::idToggled, this, [this] { followScheduleChoice(); });

    timeEdit_ = new QLineEdit(this);
    timeEdit_->setObjectName(QStringLiteral("ScheduleTimeEdit"));
    timeEdit_->setFixedWidth(60);
    // Accepts "7:30", "07:30" and "23:59" but not "24:00". A validator still lets unfinished text
    // such as "7:" stand while typing, so accept checks the time again.
    timeEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^([01]?[0-9]|2[0-3]):[0-5][0-9]$")), this));
    binder_.bind(
        timeEdit_, [this] { return values_.scheduleTime; },
        [this](const std::string& time) { values_.scheduleTime = time; });
    grid->addWidget(timeEdit_, 1, 1, Qt::AlignLeft);

    auto* hours = new QSpinBox(this);
    hours->setObjectName(QStringLiteral("ScheduleHoursSpinBox"));
    // From one hour to a week, 168 hours.
    hours->setRange(1, 24 * 7);
    hours->setSuffix(QLatin1Char(' ') + uiText(Id::AutoScheduleHours));
    binder_.bind(
        hours, [this] { return values_.scheduleHours; }, [this](int count) { values_.scheduleHours = count; });
    hoursBox_ = hours;
    grid->addWidget(hours, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    return grid;
}

// Also decides whether accept checks the time, since that check looks at whether the time input is
// enabled.
void AutomaticBackupDialog::followScheduleChoice()
{
    timeEdit_->setEnabled(scheduleChoice_->checkedId() == static_cast<int>(ScheduleKind::Daily));
    hoursBox_->setEnabled(scheduleChoice_->checkedId() == static_cast<int>(ScheduleKind::EveryHours));
}

void AutomaticBackupDialog::accept()
{
    // A daily run at a time that is no time would never run.
    if (timeEdit_->isEnabled() && !nimbra::parseTimeOfDay(timeEdit_->text().toStdString())) {
        nimbra::gui::showMessageBox(this, nimbra::BoxKind::Warning, nimbra::texts::text(Id::AutoTimeInvalid),
                                    nimbra::Buttons::Ok);
        // Returning before storeAll leaves values_ and the saved settings as they were, with the
        // cursor in the field to correct.
        timeEdit_->setFocus();
        return;
    }
    binder_.storeAll();
    try {
        // A failed write ends the attempt before autostart is touched. The inputs keep what was
        // entered, so OK can be pressed again.
        saved_.writeCompanionSettings(values_);
    } catch (const nimbra::PlatformError& error) {
        nimbra::gui::showPlatformError(this, error.what());
        return;
    }
    // The settings are already written at this point, so a failure here keeps the dialog open but
    // does not take them back.
    if (!applyAutostart())
        return;
    // The base class version closes the dialog with the accepted result; an unqualified call would
    // come back into this function.
    QDialog::accept();
}

bool AutomaticBackupDialog::applyAutostart()
{
    QString failure;
    // Called for a ticked and an unticked box alike, so turning the option off is applied too. The
    // path is that of the running program, and failure receives the reason shown below.
    if (nimbra::gui::DesktopAutostart(autostartPlace_)
            .apply(values_.startWithDesktop, QApplication::applicationFilePath(), failure))
        return true;
    nimbra::gui::showMessageBox(this, nimbra::BoxKind::Warning,
                                nimbra::texts::format(Id::AutostartNotWritten, {failure.toStdString()}),
                                nimbra::Buttons::Ok);
    return false;
}
