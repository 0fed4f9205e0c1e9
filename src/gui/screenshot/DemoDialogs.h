#pragma once

#include <QString>

#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace nimbra {
class CopySettings;
}

namespace nimbra::gui {

struct DemoDialog {
    QString name;  // "options", "confirm-overwrite", "confirm-newfile"
    std::unique_ptr<QDialog> dialog;
};

// The dialogs as the screenshots show them, built but not shown. The options dialog
// mirrors settings, which is given sample option values: pass a settings object made
// for the purpose, and keep it alive as long as the dialogs.
std::vector<DemoDialog> makeDemoDialogs(CopySettings& settings, QWidget* owner = nullptr);

}  // namespace nimbra::gui
