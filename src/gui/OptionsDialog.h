#pragma once

#include "core/common/CopySettings.h"
#include "gui/SettingsBinder.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLayout;
class QLineEdit;
class QPushButton;

// The options dialog: created once at start-up, it mirrors the option values of the
// settings model both ways. The switches' handlers belong to the model, so the dialog
// only shows the enabled flags they set. OK and Cancel only close it.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(nimbra::CopySettings& settings, QWidget* parent = nullptr);

    // The pickers are made for each use; they carry these object names.
    static constexpr const char* kScriptPickerName = "scriptPicker";
    static constexpr const char* kLogPickerName = "logPicker";

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLayout* createScriptPart();
    QLayout* createLogPart();
    QLayout* createDatePart();
    QLayout* createExtensionPart();
    QLayout* createSafetyPart();
    QCheckBox* addCheckBox(const char* name, const QString& text, nimbra::Switch which);
    QLineEdit* addEdit(QWidget* parent, const char* name, nimbra::TextField field, QSize size);
    QPushButton* addBrowseButton(const char* name, nimbra::Control control);

    void browseScriptFile();
    void browseLogFile();
    QFileDialog* makeScriptPicker();
    QFileDialog* makeLogPicker();
    void pickInto(QFileDialog* picker, QLineEdit* edit);

    nimbra::gui::SettingsBinder binder_;
    QLineEdit* scriptFileEdit_ = nullptr;
    QLineEdit* logFileEdit_ = nullptr;
};
