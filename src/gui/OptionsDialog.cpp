#include "gui/OptionsDialog.h"

#include "gui/DialogFrame.h"
#include "gui/UiText.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using nimbra::Control;
using nimbra::Switch;
using nimbra::TextField;
using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QPoint at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    label->adjustSize();
    return label;
}

QRadioButton* addRadioButton(QWidget* parent, const char* name, const QString& text, QPoint at)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->move(at);
    button->adjustSize();
    return button;
}

}  // namespace

OptionsDialog::OptionsDialog(nimbra::CopySettings& settings, QWidget* parent) : QDialog(parent), binder_(settings)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(uiText(Id::OptionsTitle));
    nimbra::gui::setUpDialogFrame(*this, 344, 339);
    createControls();
    binder_.loadAll();
}

void OptionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nimbra::gui::centreOnScreen(*this);
}

void OptionsDialog::createControls()
{
    createScriptPart();
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 80, 328, 4);
    createLogPart();
    createDatePart();
    createExtensionPart();
    createButtons();
}

void OptionsDialog::createScriptPart()
{
    addCheckBox(this, "ScriptCheckBox", uiText(Id::OptionScript), Switch::ScriptFileLoad, {16, 8});
    addLabel(this, "Label1", uiText(Id::OptionScriptFile), {16, 32});
    scriptFileEdit_ = addEdit(this, "ScriptFileNameEdit", TextField::ScriptFileName, {16, 50, 248, 21});
    binder_.bindEnabled(scriptFileEdit_, Control::ScriptFile);
    QPushButton* browse = addBrowseButton("SanshoBitBtn", Control::ScriptFile, {272, 48, 57, 25});
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseScriptFile);
}

void OptionsDialog::createLogPart()
{
    binder_.bindEnabled(addCheckBox(this, "LogCheckBox", uiText(Id::OptionLog), Switch::LogFileCreate, {16, 92}),
                        Control::LogCheck);
    binder_.bindEnabled(
        addCheckBox(this, "LogNameCheckBox", uiText(Id::OptionLogName), Switch::LogFileNameSet, {16, 114}),
        Control::LogNameCheck);
    logFileEdit_ = addEdit(this, "LogPathEdit", TextField::LogFileName, {32, 138, 232, 21});
    binder_.bindEnabled(logFileEdit_, Control::LogPath);
    QPushButton* browse = addBrowseButton("LogSanshoBitBtn", Control::LogBrowse, {272, 136, 57, 25});
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseLogFile);
}

void OptionsDialog::createDatePart()
{
    binder_.bindEnabled(addCheckBox(this, "CheckDateCheckBox", uiText(Id::OptionDate), Switch::SetDateCheck, {16, 172}),
                        Control::DateCheck);
    binder_.bindEnabled(addEdit(this, "DateEditY", TextField::SetDateY, {184, 170, 44, 21}), Control::DateEdits);
    addLabel(this, "Label2", QStringLiteral("/"), {232, 173});
    binder_.bindEnabled(addEdit(this, "DateEditM", TextField::SetDateM, {242, 170, 28, 21}), Control::DateEdits);
    addLabel(this, "Label4", QStringLiteral("/"), {274, 173});
    binder_.bindEnabled(addEdit(this, "DateEditD", TextField::SetDateD, {284, 170, 28, 21}), Control::DateEdits);
}

void OptionsDialog::createExtensionPart()
{
    binder_.bindEnabled(addCheckBox(this, "ExtCheckBox", uiText(Id::OptionExtensions), Switch::ExtCheck, {16, 198}),
                        Control::ExtCheck);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(16, 218, 313, 84);
    binder_.bindEnabled(group, Control::ExtGroup);
    addLabel(group, "Label3", uiText(Id::OptionExtensionsLead), {12, 12});
    auto* copied = addRadioButton(group, "CopiedRadioButton", uiText(Id::OptionCopied), {104, 10});
    auto* notCopied = addRadioButton(group, "NotcopyRadioButton", uiText(Id::OptionNotCopied), {192, 10});
    binder_.bind(copied, notCopied, Switch::Copied);
    for (int i = 0; i < nimbra::kExtensionCount; ++i) {
        QByteArray name = QStringLiteral("ExtEdit%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1();
        QRect place(12 + (i % 5) * 59, i < 5 ? 34 : 58, 53, 21);
        addEdit(group, name.constData(), nimbra::extensionField(i), place);
    }
}

void OptionsDialog::createButtons()
{
    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), uiText(Id::ButtonOk), this);
    ok->setObjectName(QStringLiteral("OkBitBtn"));
    ok->setGeometry(88, 308, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), uiText(Id::ButtonCancel), this);
    cancel->setObjectName(QStringLiteral("CancelBitBtn"));
    cancel->setGeometry(180, 308, 75, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* OptionsDialog::addCheckBox(QWidget* parent, const char* name, const QString& text, Switch which, QPoint at)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->move(at);
    box->adjustSize();
    binder_.bind(box, which);
    return box;
}

QLineEdit* OptionsDialog::addEdit(QWidget* parent, const char* name, TextField field, QRect place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    binder_.bind(edit, field);
    return edit;
}

QPushButton* OptionsDialog::addBrowseButton(const char* name, Control control, QRect place)
{
    auto* button = new QPushButton(uiText(Id::Browse), this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    binder_.bindEnabled(button, control);
    return button;
}

void OptionsDialog::browseScriptFile() { pickInto(makeScriptPicker(), scriptFileEdit_); }

void OptionsDialog::browseLogFile() { pickInto(makeLogPicker(), logFileEdit_); }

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
    picker->setOption(QFileDialog::DontConfirmOverwrite);
    return picker;
}

void OptionsDialog::pickInto(QFileDialog* picker, QLineEdit* edit)
{
    if (picker->exec() == QDialog::Accepted && !picker->selectedFiles().isEmpty())
        edit->setText(picker->selectedFiles().constFirst());
    delete picker;
}
