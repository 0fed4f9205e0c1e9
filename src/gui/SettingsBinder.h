#pragma once

#include "core/common/CopySettings.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QSpinBox;
class QWidget;

namespace nimbra::gui {

// Mirrors settings into widgets and back, for every window that shows settings.
//
// A field of the settings model is bound live: the widget's change goes into the model at
// once, and a change of the model, whoever makes it (the user, start-up loading, a script
// line, a handler), shows in every widget bound to that field. A value kept outside the
// model, in the settings file, moves only on loadAll and storeAll.
class SettingsBinder {
public:
    // For windows that show only values kept outside the model.
    SettingsBinder() = default;
    explicit SettingsBinder(CopySettings& model);
    ~SettingsBinder();
    SettingsBinder(const SettingsBinder&) = delete;
    SettingsBinder& operator=(const SettingsBinder&) = delete;

    // A check box for a switch.
    void bind(QAbstractButton* box, Switch which);
    // A pair of radio buttons for a switch, one for on and one for off.
    void bind(QAbstractButton* whenOn, QAbstractButton* whenOff, Switch which);
    void bind(QLineEdit* edit, TextField field);
    // The text of an editable combo box.
    void bind(QComboBox* box, TextField field);
    // Shown only.
    void bind(QLabel* label, TextField field);
    // The list of a combo box; refilling it leaves its text as it is.
    void bindHistory(QComboBox* box, History history);
    void bindEnabled(QWidget* widget, Control control);
    // An integer kept outside the model: the id of the group's checked button.
    void bind(QButtonGroup* choices, std::function<int()> read, std::function<void(int)> write);
    // A check box, a text and a number kept outside the model.
    void bind(QAbstractButton* box, std::function<bool()> read, std::function<void(bool)> write);
    void bind(QLineEdit* edit, std::function<std::string()> read, std::function<void(const std::string&)> write);
    void bind(QSpinBox* box, std::function<int()> read, std::function<void(int)> write);

    // Every bound value into its widget.
    void loadAll();
    // Every bound widget's value back where it came from; a write into the settings
    // file may raise PlatformError.
    void storeAll();

private:
    struct Binding {
        std::optional<SettingsChange> field;  // none for a value kept outside the model
        QPointer<QObject> widget;
        std::function<void()> load;
        std::function<void()> store;
    };

    CopySettings& model();
    // A binding without `store` only shows its value.
    void add(std::optional<SettingsChange> field, QObject* widget, std::function<void()> load,
             std::function<void()> store = nullptr);
    void show(const SettingsChange& change);

    CopySettings* model_ = nullptr;
    int ticket_ = 0;
    std::vector<Binding> bindings_;
};

}  // namespace nimbra::gui
