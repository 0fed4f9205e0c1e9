#include "gui/OptionsDialog.h"

#include "gui/DialogFrame.h"
#include "gui/UiText.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using nimbra::Control;
using nimbra::SettingsChange;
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

OptionsDialog::OptionsDialog(nimbra::CopySettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(uiText(Id::OptionsTitle));
    nimbra::gui::setUpDialogFrame(*this, 344, 339);
    createControls();
    showAll();
    // The model outlives this dialog in the program, but not necessarily elsewhere.
    QPointer<OptionsDialog> self(this);
    settings_.subscribe([self](const SettingsChange& change) {
        if (self)
            self->showChange(change);
    });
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
    mirror(Control::ScriptFile, scriptFileEdit_);
    QPushButton* browse = addBrowseButton("SanshoBitBtn", Control::ScriptFile, {272, 48, 57, 25});
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseScriptFile);
}

void OptionsDialog::createLogPart()
{
    mirror(Control::LogCheck, addCheckBox(this, "LogCheckBox", uiText(Id::OptionLog), Switch::LogFileCreate, {16, 92}));
    mirror(Control::LogNameCheck,
           addCheckBox(this, "LogNameCheckBox", uiText(Id::OptionLogName), Switch::LogFileNameSet, {16, 114}));
    logFileEdit_ = addEdit(this, "LogPathEdit", TextField::LogFileName, {32, 138, 232, 21});
    mirror(Control::LogPath, logFileEdit_);
    QPushButton* browse = addBrowseButton("LogSanshoBitBtn", Control::LogBrowse, {272, 136, 57, 25});
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseLogFile);
}

void OptionsDialog::createDatePart()
{
    mirror(Control::DateCheck,
           addCheckBox(this, "CheckDateCheckBox", uiText(Id::OptionDate), Switch::SetDateCheck, {16, 172}));
    mirror(Control::DateEdits, addEdit(this, "DateEditY", TextField::SetDateY, {184, 170, 44, 21}));
    addLabel(this, "Label2", QStringLiteral("/"), {232, 173});
    mirror(Control::DateEdits, addEdit(this, "DateEditM", TextField::SetDateM, {242, 170, 28, 21}));
    addLabel(this, "Label4", QStringLiteral("/"), {274, 173});
    mirror(Control::DateEdits, addEdit(this, "DateEditD", TextField::SetDateD, {284, 170, 28, 21}));
}

void OptionsDialog::createExtensionPart()
{
    mirror(Control::ExtCheck,
           addCheckBox(this, "ExtCheckBox", uiText(Id::OptionExtensions), Switch::ExtCheck, {16, 198}));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(16, 218, 313, 84);
    mirror(Control::ExtGroup, group);
    addLabel(group, "Label3", uiText(Id::OptionExtensionsLead), {12, 12});
    auto* copied = addRadioButton(group, "CopiedRadioButton", uiText(Id::OptionCopied), {104, 10});
    auto* notCopied = addRadioButton(group, "NotcopyRadioButton", uiText(Id::OptionNotCopied), {192, 10});
    switchViews_.push_back({Switch::Copied, copied, notCopied});
    connect(copied, &QRadioButton::toggled, this, [this](bool on) { settings_.set(Switch::Copied, on); });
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
    switchViews_.push_back({which, box, nullptr});
    connect(box, &QCheckBox::toggled, this, [this, which](bool on) { settings_.set(which, on); });
    return box;
}

QLineEdit* OptionsDialog::addEdit(QWidget* parent, const char* name, TextField field, QRect place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    textViews_.emplace_back(field, edit);
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { settings_.setText(field, text.toStdString()); });
    return edit;
}

QPushButton* OptionsDialog::addBrowseButton(const char* name, Control control, QRect place)
{
    auto* button = new QPushButton(uiText(Id::Browse), this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    mirror(control, button);
    return button;
}

void OptionsDialog::mirror(Control control, QWidget* widget) { enabledViews_.emplace_back(control, widget); }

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

void OptionsDialog::showAll()
{
    for (const SwitchView& view : switchViews_)
        showSwitch(view);
    for (auto [field, edit] : textViews_)
        showText(field, edit);
    for (auto [control, widget] : enabledViews_)
        widget->setEnabled(settings_.enabled(control));
}

void OptionsDialog::showChange(const SettingsChange& change)
{
    auto changed = [&change](auto which) { return static_cast<int>(which) == change.index; };
    switch (change.kind) {
    case SettingsChange::Kind::Switch:
        for (const SwitchView& view : switchViews_)
            if (changed(view.which))
                showSwitch(view);
        break;
    case SettingsChange::Kind::Text:
        for (auto [field, edit] : textViews_)
            if (changed(field))
                showText(field, edit);
        break;
    case SettingsChange::Kind::Enabled:
        for (auto [control, widget] : enabledViews_)
            if (changed(control))
                widget->setEnabled(settings_.enabled(control));
        break;
    case SettingsChange::Kind::History: break;
    }
}

void OptionsDialog::showSwitch(const SwitchView& view)
{
    bool on = settings_.on(view.which);
    if (on || !view.whenOff)
        view.whenOn->setChecked(on);
    else
        view.whenOff->setChecked(true);
}

// Only a real change is written back, so that typing in a box keeps its cursor.
void OptionsDialog::showText(TextField field, QLineEdit* edit)
{
    QString text = QString::fromStdString(settings_.text(field));
    if (edit->text() != text)
        edit->setText(text);
}
