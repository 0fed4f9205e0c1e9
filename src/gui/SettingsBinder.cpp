#include "gui/SettingsBinder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cassert>

namespace nimbra::gui {

namespace {

// The index is the enumerator's number within its own enum, so a switch and a text field can both
// have index 0. Only kind and index together name a field, which is why show compares both.
template <class E>
SettingsChange fieldOf(SettingsChange::Kind kind, E which)
{
    return {kind, static_cast<int>(which)};
}

}  // namespace

// The callback holds this binder's address, so the binder has to stay in place until it
// unsubscribes.
SettingsBinder::SettingsBinder(CopySettings& model)
    : model_(&model), ticket_(model.subscribe([this](const SettingsChange& change) { show(change); }))
{
}

SettingsBinder::~SettingsBinder()
{
    // A binder made without a model has no subscription to give back. With one, the model must
    // still be alive here.
    if (model_)
        model_->unsubscribe(ticket_);
}

CopySettings& SettingsBinder::model()
{
    assert(model_ && "a field of the model needs a binder made with the model");
    return *model_;
}

void SettingsBinder::add(std::optional<SettingsChange> field, QObject* widget, std::function<void()> load,
                         std::function<void()> store)
{
    // The widget is held through a QPointer that turns null when the widget is destroyed. The
    // entry then stays in the list and is passed over, so its closures do not touch a dead widget.
    bindings_.push_back({field, widget, std::move(load), std::move(store)});
}

void SettingsBinder::bind(QAbstractButton* box, Switch which)
{
    CopySettings& settings = model();
    // Naming the box as the context object ends the connection together with the box.
    QObject::connect(box, &QAbstractButton::toggled, box, [&settings, which](bool on) { settings.set(which, on); });
    add(
        fieldOf(SettingsChange::Kind::Switch, which), box,
        [box, &settings, which] { box->setChecked(settings.on(which)); },
        [box, &settings, which] { settings.set(which, box->isChecked()); });
}

void SettingsBinder::bind(QAbstractButton* whenOn, QAbstractButton* whenOff, Switch which)
{
    CopySettings& settings = model();
    // The buttons are exclusive: checking one unchecks the other, so one signal tells both.
    QObject::connect(whenOn, &QAbstractButton::toggled, whenOn,
                     [&settings, which](bool on) { settings.set(which, on); });
    // The binding watches only whenOn, so whenOff has to live at least as long. Loading checks the
    // button that applies instead of unchecking the other, because Qt ignores setChecked(false) on
    // the checked button of an exclusive group.
    add(
        fieldOf(SettingsChange::Kind::Switch, which), whenOn,
        [whenOn, whenOff, &settings, which] { (settings.on(which) ? whenOn : whenOff)->setChecked(true); },
        [whenOn, &settings, which] { settings.set(which, whenOn->isChecked()); });
}

// Only a real change is written into a box, so that typing in it keeps its cursor.
void SettingsBinder::bind(QLineEdit* edit, TextField field)
{
    CopySettings& settings = model();
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [&settings, field](const QString& text) { settings.setText(field, text.toStdString()); });
    add(
        fieldOf(SettingsChange::Kind::Text, field), edit,
        [edit, &settings, field] {
            // After typing, a notice from the model finds the same text here and leaves the box
            // alone. A change from elsewhere differs and is written.
            const QString text = QString::fromStdString(settings.text(field));
            if (edit->text() != text)
                edit->setText(text);
        },
        [edit, &settings, field] { settings.setText(field, edit->text().toStdString()); });
}

void SettingsBinder::bind(QComboBox* box, TextField field)
{
    CopySettings& settings = model();
    QObject::connect(box, &QComboBox::editTextChanged, box,
                     [&settings, field](const QString& text) { settings.setText(field, text.toStdString()); });
    add(
        fieldOf(SettingsChange::Kind::Text, field), box,
        [box, &settings, field] {
            const QString text = QString::fromStdString(settings.text(field));
            if (box->currentText() != text)
                box->setEditText(text);
        },
        [box, &settings, field] { settings.setText(field, box->currentText().toStdString()); });
}

void SettingsBinder::bind(QLabel* label, TextField field)
{
    CopySettings& settings = model();
    // Without a store closure, storeAll passes the label over.
    add(fieldOf(SettingsChange::Kind::Text, field), label,
        [label, &settings, field] { label->setText(QString::fromStdString(settings.text(field))); });
}

void SettingsBinder::bindHistory(QComboBox* box, History history)
{
    CopySettings& settings = model();
    add(fieldOf(SettingsChange::Kind::History, history), box, [box, &settings, history] {
        // Clearing the list clears the text too; neither may reach the model.
        QSignalBlocker blocker(box);
        // The text is saved before the refill and put back last, since adding the first item to an
        // empty box makes that item current and would replace what the user typed.
        const QString text = box->currentText();
        box->clear();
        for (const std::string& item : settings.history(history))
            box->addItem(QString::fromStdString(item));
        box->setEditText(text);
    });
}

void SettingsBinder::bindEnabled(QWidget* widget, Control control)
{
    CopySettings& settings = model();
    add(fieldOf(SettingsChange::Kind::Enabled, control), widget,
        [widget, &settings, control] { widget->setEnabled(settings.enabled(control)); });
}

void SettingsBinder::bind(QButtonGroup* choices, std::function<int()> read, std::function<void(int)> write)
{
    // With no field, show does not match this binding; only loadAll and storeAll move its value.
    add(
        std::nullopt, choices,
        [choices, read = std::move(read)] {
            // An id that no button has yields null and leaves the selection as it was.
            if (QAbstractButton* button = choices->button(read()))
                button->setChecked(true);
        },
        [choices, write = std::move(write)] {
            // The id is -1 while no button is checked; the stored value is then kept.
            if (choices->checkedId() != -1)
                write(choices->checkedId());
        });
}

void SettingsBinder::bind(QAbstractButton* box, std::function<bool()> read, std::function<void(bool)> write)
{
    add(
        std::nullopt, box, [box, read = std::move(read)] { box->setChecked(read()); },
        [box, write = std::move(write)] { write(box->isChecked()); });
}

void SettingsBinder::bind(QLineEdit* edit, std::function<std::string()> read,
                          std::function<void(const std::string&)> write)
{
    add(
        std::nullopt, edit, [edit, read = std::move(read)] { edit->setText(QString::fromStdString(read())); },
        [edit, write = std::move(write)] { write(edit->text().toStdString()); });
}

void SettingsBinder::bind(QSpinBox* box, std::function<int()> read, std::function<void(int)> write)
{
    add(
        std::nullopt, box, [box, read = std::move(read)] { box->setValue(read()); },
        [box, write = std::move(write)] { write(box->value()); });
}

void SettingsBinder::loadAll()
{
    // The loops here, in storeAll and in show walk the vector itself, so a load or store closure
    // must not add a binding.
    for (const Binding& binding : bindings_)
        if (binding.widget)
            binding.load();
}

void SettingsBinder::storeAll()
{
    // An exception from a store ends the loop: values bound earlier are already written, later
    // ones are not.
    for (const Binding& binding : bindings_)
        if (binding.widget && binding.store)
            binding.store();
}

void SettingsBinder::show(const SettingsChange& change)
{
    // The search goes on after a match, because several widgets may show the same field.
    for (const Binding& binding : bindings_)
        if (binding.widget && binding.field && binding.field->kind == change.kind
            && binding.field->index == change.index)
            binding.load();
}

}  // namespace nimbra::gui
