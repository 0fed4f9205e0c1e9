#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace nimbra {
class CopySettings;
}

namespace nimbra::gui {

// Where the sample files lie, written the way of the system the pictures are drawn on:
// a home folder and a USB stick.
struct SamplePlaces {
    std::string documents;  // ends with a separator, as do the other folders
    std::string photos;
    std::string stickDocuments;
    std::string stickPhotos;
    std::string stickDevice;
    std::string stickRoot;
};
const SamplePlaces& samplePlaces();

struct DemoDialog {
    QString name;  // "options", "confirm-overwrite", "confirm-newfile"
    std::unique_ptr<QDialog> dialog;
};

// The dialogs as the screenshots show them, built but not shown. The options dialog
// mirrors settings, which is given sample option values: pass a settings object made
// for the purpose, and keep it alive as long as the dialogs.
std::vector<DemoDialog> makeDemoDialogs(CopySettings& settings, QWidget* owner = nullptr);

}  // namespace nimbra::gui
