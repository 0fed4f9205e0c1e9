/*
 * Builds the options dialog in code and ties its controls to the settings through a binder. The
 * constructor stacks five parts, each made by its own method, over the OK and Cancel row; helpers
 * create each control, name it and bind it to a switch or a text field. Once all of them are
 * bound, the constructor has the binder load them. The browse buttons run a file picker and put
 * the chosen path into the edit box beside them.
 */
#include "gui/OptionsDialog.h"

#include "gui/DialogFrame.h"
#include "gui/UiText.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using nimbra::Control;
using nimbra::Switch;
using nimbra::TextField;
using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

constexpr QSize kClientSize(344, 411);
// The parts stand this far inside the ends of the line between them.
constexpr int kIndent = 8;
constexpr QSize kBrowseButtonSize(57, 25);
constexpr QSize kFileEditSize(248, 21);
constexpr QSize kExtensionEditSize(53, 21);

QLabel* addLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QRadioButton* addRadioButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QVBoxLayout* newColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QHBoxLayout* newRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A box with its browse button beside it, centred on the button, `indent` px further in.
QHBoxLayout* browseRow(QLineEdit* edit, QPushButton* browse, int indent)
{
    // Both widgets have fixed sizes, so the stretch at the end takes the spare width and keeps
    // them together at the left.
    auto* row = newRow(8);
    row->addSpacing(indent);
    row->addWidget(edit);
    row->addWidget(browse);
    row->addStretch();
    return row;
}

}  // namespace

// The order matters at the end: loadAll runs after the five parts have been created, because they
// bind their controls to binder_ as they are built. A control added after that call would miss
// this load.
OptionsDialog::OptionsDialog(nimbra::CopySettings& settings, QWidget* parent) : QDialog(parent), binder_(settings)
{
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(uiText(Id::OptionsTitle));
    nimbra::gui::setUpDialogFrame(*this, kClientSize.width(), kClientSize.height());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 6);
    column->setSpacing(0);
    column->addLayout(createScriptPart());
    column->addSpacing(7);
    auto* separatorLine = new QFrame(this);
    separatorLine->setObjectName(QStringLiteral("separatorLine"));
    separatorLine->setFrameShape(QFrame::HLine);
    separatorLine->setFrameShadow(QFrame::Sunken);
    separatorLine->setFixedHeight(4);
    column->addWidget(separatorLine);
    column->addSpacing(8);
    column->addLayout(createLogPart());
    column->addSpacing(9);
    column->addLayout(createDatePart());
    column->addSpacing(2);
    column->addLayout(createExtensionPart());
    column->addSpacing(8);
    column->addLayout(createSafetyPart());
    column->addSpacing(6);
    QLayout* buttons = nimbra::gui::okCancelRow(*this, "okButton", "cancelButton");
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    // Spare height collects below the buttons instead of spreading between the parts.
    column->addStretch();

    binder_.loadAll();
}

// The dialog is centred again each time it is shown, not only the first time, and after the base
// class has handled the event.
void OptionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nimbra::gui::centreOnScreen(*this);
}

QLayout* OptionsDialog::createScriptPart()
{
    auto* part = newColumn();
    part->setContentsMargins(kIndent, 0, 0, 0);
    part->addWidget(addCheckBox("scriptCheckBox", uiText(Id::OptionScript), Switch::ScriptFileLoad), 0, Qt::AlignLeft);
    QLabel* caption = addLabel(this, "scriptFileLabel", uiText(Id::OptionScriptFile));
    scriptFileEdit_ = addEdit(this, "scriptFileEdit", TextField::ScriptFileName, kFileEditSize);
    // The edit box and its browse button are bound to the same control value, so one enabled flag
    // governs both.
    binder_.bindEnabled(scriptFileEdit_, Control::ScriptFile);
    QPushButton* browse = addBrowseButton("scriptBrowseButton", Control::ScriptFile);
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseScriptFile);
    QGridLayout* file = nimbra::gui::linesOnPitch(16, {caption});
    // The caption takes row 0 of the grid, so the box and its button go into row 1, without an
    // indent.
    file->addLayout(browseRow(scriptFileEdit_, browse, 0), 1, 0);
    part->addLayout(file);
    return part;
}

// The two check boxes fill rows 0 and 1 of the grid and the file row goes into row 2. The edit box
// and the browse button follow separate enabled flags here, unlike those of the script part.
QLayout* OptionsDialog::createLogPart()
{
    QCheckBox* create = addCheckBox("logCheckBox", uiText(Id::OptionLog), Switch::LogFileCreate);
    binder_.bindEnabled(create, Control::LogCheck);
    QCheckBox* named = addCheckBox("logNameCheckBox", uiText(Id::OptionLogName), Switch::LogFileNameSet);
    binder_.bindEnabled(named, Control::LogNameCheck);
    QGridLayout* part = nimbra::gui::linesOnPitch(22, {create, named});
    part->setContentsMargins(kIndent, 0, 0, 0);
    // The file name belongs to the check box above: it stands further in.
    const int indent = 16;
    // The box is narrower by its indent, 248 - 16 = 232 px, so it ends where the script file box
    // ends (16 + 232 = 248) and the two browse buttons stand in line.
    logFileEdit_ = addEdit(this, "logFileEdit", TextField::LogFileName, {kFileEditSize.width() - indent, 21});
    binder_.bindEnabled(logFileEdit_, Control::LogPath);
    QPushButton* browse = addBrowseButton("logBrowseButton", Control::LogBrowse);
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseLogFile);
    part->addLayout(browseRow(logFileEdit_, browse, indent), 2, 0);
    return part;
}

QLayout* OptionsDialog::createDatePart()
{
    auto* row = new QGridLayout;
    row->setContentsMargins(kIndent, 0, 0, 0);
    row->setSpacing(0);
    QCheckBox* check = addCheckBox("dateCheckBox", uiText(Id::OptionDate), Switch::SetDateCheck);
    binder_.bindEnabled(check, Control::DateCheck);
    // The check box's line lies a little lower than the date boxes' top; a long caption
    // runs on under the boxes, which stand at a fixed place.
    auto* checkColumn = newColumn();
    checkColumn->addSpacing(2);
    checkColumn->addWidget(check, 0, Qt::AlignLeft);
    // The check box spans columns 0 and 1 while the date boxes share column 1 of the same row; a
    // grid layout allows such an overlap. The minimum width of column 0 puts the boxes 168 px in,
    // whatever the caption's length, as the spanning cell need not widen that column alone.
    row->addLayout(checkColumn, 0, 0, 1, 2);
    row->setColumnMinimumWidth(0, 168);

    auto* boxes = newRow(4);
    // The year, month and day boxes differ only in name, field and width; all three hang on one
    // enabled flag, so they are switched together.
    auto addDateEdit = [&](const char* name, TextField field, int width) {
        QLineEdit* edit = addEdit(this, name, field, {width, 21});
        binder_.bindEnabled(edit, Control::DateEdits);
        boxes->addWidget(edit);
    };
    auto addSlash = [&](const char* name) {
        QLabel* slash = addLabel(this, name, QStringLiteral("/"));
        slash->setFixedWidth(6);
        boxes->addWidget(slash, 0, Qt::AlignBottom);
    };
    addDateEdit("yearEdit", TextField::SetDateY, 44);
    addSlash("yearMonthSlash");
    addDateEdit("monthEdit", TextField::SetDateM, 28);
    addSlash("monthDaySlash");
    addDateEdit("dayEdit", TextField::SetDateD, 28);
    row->addLayout(boxes, 0, 1, Qt::AlignTop);
    // An empty third column takes the spare width, which would otherwise be shared out and move
    // the date boxes.
    row->setColumnStretch(2, 1);
    return row;
}

QLayout* OptionsDialog::createExtensionPart()
{
    QCheckBox* check = addCheckBox("extensionCheckBox", uiText(Id::OptionExtensions), Switch::ExtCheck);
    binder_.bindEnabled(check, Control::ExtCheck);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("extensionGroup"));
    group->setFixedSize(313, 84);
    // Only the group is bound to the enabled flag. The label, radio buttons and extension boxes
    // inside are its children, and Qt disables children along with their parent, so they need no
    // binding of their own for that.
    binder_.bindEnabled(group, Control::ExtGroup);
    QGridLayout* part = nimbra::gui::linesOnPitch(20, {check, group});
    part->setContentsMargins(kIndent, 0, 0, 0);

    // The lead-in and the radio buttons stand in columns of fixed widths; the lead-in a
    // little lower than the buttons' top.
    auto* choice = new QGridLayout;
    choice->setSpacing(0);
    choice->setColumnMinimumWidth(0, 92);
    choice->setColumnMinimumWidth(1, 88);
    // Column 3 holds nothing and takes the rest of the width, so the first two columns stay at
    // their minimum unless a caption needs more.
    choice->setColumnStretch(3, 1);
    auto* leadColumn = newColumn();
    leadColumn->addSpacing(2);
    leadColumn->addWidget(addLabel(group, "extensionLeadLabel", uiText(Id::OptionExtensionsLead)), 0,
                          Qt::AlignLeft | Qt::AlignTop);
    choice->addLayout(leadColumn, 0, 0);
    QRadioButton* copied = addRadioButton(group, "copiedButton", uiText(Id::OptionCopied));
    choice->addWidget(copied, 0, 1, Qt::AlignLeft);
    QRadioButton* notCopied = addRadioButton(group, "notCopiedButton", uiText(Id::OptionNotCopied));
    choice->addWidget(notCopied, 0, 2, Qt::AlignLeft);
    // The two radio buttons stand for the two states of one switch, so they are bound as a pair
    // and not one by one.
    binder_.bind(copied, notCopied, Switch::Copied);

    auto* extensions = new QGridLayout;
    extensions->setHorizontalSpacing(6);
    extensions->setVerticalSpacing(3);
    for (int i = 0; i < nimbra::kExtensionCount; ++i) {
        // Object names count from 1 while the fields count from 0: i = 0 gives "extensionEdit1".
        // The byte array is kept in a variable because addEdit takes a plain pointer into it.
        QByteArray name = QStringLiteral("extensionEdit%1").arg(i + 1).toLatin1();
        // Five boxes to a row: i = 7 lands in row 1, column 2.
        extensions->addWidget(addEdit(group, name.constData(), nimbra::extensionField(i), kExtensionEditSize), i / 5,
                              i % 5);
    }
    // Column 5 is the one past the last box; it takes the spare width so the boxes keep their
    // spacing.
    extensions->setColumnStretch(5, 1);

    auto* inside = new QVBoxLayout(group);
    inside->setSpacing(0);
    // The places inside count from the group's outer edge, whatever frame the style draws.
    const QMargins frame = group->contentsMargins();
    // The layout starts inside the frame, so the frame's own margin is taken off: with a left
    // margin of 3 the layout adds 9 to reach 12. A frame thicker than the wanted distance gives 0,
    // never a negative margin.
    inside->setContentsMargins(std::max(0, 12 - frame.left()), std::max(0, 10 - frame.top()), 0, 0);
    inside->addLayout(choice);
    inside->addLayout(extensions);
    inside->addStretch();
    return part;
}

// What a replaced or a failed file does to a backup: kept versions and going on.
QLayout* OptionsDialog::createSafetyPart()
{
    auto* part = newColumn();
    part->setContentsMargins(kIndent, 0, 0, 0);
    auto* versions = newRow(4);
    QCheckBox* keep = addCheckBox("keepVersionsBox", uiText(Id::OptionKeepVersions), Switch::KeepVersions);
    versions->addWidget(keep, 0, Qt::AlignLeft);
    QLineEdit* days = addEdit(this, "versionDaysEdit", TextField::VersionDays, {36, 21});
    // The validator limits what can be typed, not what code puts in with setText. An empty box
    // counts as unfinished input, so it can still occur while the user edits. The edit box is the
    // validator's parent and deletes it.
    days->setValidator(new QIntValidator(1, 36500, days));
    days->setToolTip(uiText(Id::OptionVersionDaysHint));
    versions->addWidget(days);
    versions->addWidget(addLabel(this, "versionDaysLabel", uiText(Id::OptionVersionDays)));
    versions->addStretch();
    // The days box follows the check box directly instead of through an enabled flag of the
    // binder.
    connect(keep, &QCheckBox::toggled, days, &QWidget::setEnabled);
    // toggled is sent only when the state changes, so the state the check box has now must be
    // applied once by hand.
    days->setEnabled(keep->isChecked());
    part->addLayout(versions);
    part->addSpacing(4);
    part->addWidget(addCheckBox("keepGoingBox", uiText(Id::OptionKeepGoing), Switch::KeepGoing), 0, Qt::AlignLeft);
    part->addWidget(addCheckBox("verifyBox", uiText(Id::OptionVerify), Switch::Verify), 0, Qt::AlignLeft);
    return part;
}

// Creates the check box as a child of the dialog and binds it to its switch. Callers still place
// it in a layout and, where it can be locked, bind its enabled flag themselves.
QCheckBox* OptionsDialog::addCheckBox(const char* name, const QString& text, Switch which)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QLatin1String(name));
    binder_.bind(box, which);
    return box;
}

// The parent is a parameter because the extension boxes must be children of their group, while the
// other boxes belong to the dialog. The name is copied into the object name, so it need not
// outlive the call.
QLineEdit* OptionsDialog::addEdit(QWidget* parent, const char* name, TextField field, QSize size)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedSize(size);
    binder_.bind(edit, field);
    return edit;
}

// The enabled flag is required here, unlike in the other helpers; the caller connects the click.
QPushButton* OptionsDialog::addBrowseButton(const char* name, Control control)
{
    auto* button = new QPushButton(uiText(Id::Browse), this);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(kBrowseButtonSize);
    binder_.bindEnabled(button, control);
    return button;
}

void OptionsDialog::browseScriptFile() { pickInto(makeScriptPicker(), scriptFileEdit_); }

void OptionsDialog::browseLogFile() { pickInto(makeLogPicker(), logFileEdit_); }

// Returns a new picker that has not been run. pickInto runs and deletes it; the dialog as its
// parent would otherwise keep it until the dialog itself is destroyed.
QFileDialog* OptionsDialog::makeScriptPicker()
{
    auto* picker = new QFileDialog(this);
    picker->setObjectName(QLatin1String(kScriptPickerName));
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setFileMode(QFileDialog::ExistingFile);
    // "*.*" would hide names without a dot here, so "all" is "*".
    picker->setNameFilters({uiText(Id::FilterScriptFiles), uiText(Id::FilterTextFiles), uiText(Id::FilterAllFiles)});
    picker->setDefaultSuffix(QStringLiteral("nbs"));
    return picker;
}

// Any name will do for the log, an existing file included: lines are appended to it.
QFileDialog* OptionsDialog::makeLogPicker()
{
    auto* picker = new QFileDialog(this);
    picker->setObjectName(QLatin1String(kLogPickerName));
    picker->setAcceptMode(QFileDialog::AcceptSave);
    picker->setFileMode(QFileDialog::AnyFile);
    // Accepting a save picker on an existing file normally asks whether to replace it, which would
    // be the wrong question for a log that is only added to.
    picker->setOption(QFileDialog::DontConfirmOverwrite);
    return picker;
}

// Takes over the picker and deletes it whether the user accepts or cancels, so callers must not
// use it afterwards. Cancelling, or accepting without a file, leaves the edit box as it was.
// Otherwise the first selected path replaces the whole text; it is written to the box, not
// straight to the settings.
void OptionsDialog::pickInto(QFileDialog* picker, QLineEdit* edit)
{
    if (picker->exec() == QDialog::Accepted && !picker->selectedFiles().isEmpty())
        edit->setText(picker->selectedFiles().constFirst());
    // The selected path has been copied into the edit box by now, so nothing still refers to the
    // picker.
    delete picker;
}
