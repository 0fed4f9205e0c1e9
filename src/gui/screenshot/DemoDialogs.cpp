/*
 * Builds the options dialog and two copy confirmations from fixed sample data. makeDemoDialogs
 * writes the sample options into the caller's settings, then makes the dialogs, the confirmations
 * each from a sampleQuestion of their own. The sample paths come from samplePlaces, which chooses
 * between a Windows and a POSIX set by the directory separator.
 */
#include "gui/screenshot/DemoDialogs.h"

#include "core/common/CopySettings.h"
#include "core/common/UiPort.h"
#include "gui/CopyConfirmationDialog.h"
#include "gui/OptionsDialog.h"

#include <QDir>

namespace nimbra::gui {

namespace {

// Changes only the options named here; everything else in settings stays as the caller passed it.
void fillSampleOptions(CopySettings& settings)
{
    settings.set(Switch::LogFileCreate, true);
    settings.set(Switch::SetDateCheck, true);
    settings.setText(TextField::SetDateY, "2024");
    settings.setText(TextField::SetDateM, "4");
    settings.setText(TextField::SetDateD, "1");
    settings.set(Switch::ExtCheck, true);
    settings.setText(extensionField(0), "txt");
    settings.setText(extensionField(1), "doc");
    settings.setText(extensionField(2), "xls");
}

// With overwrite the question is about a file in a subfolder that already exists at the
// destination. Without it the file lies directly in the source folder, and the destination's size
// and date keep their defaults because there is nothing to replace.
ConfirmQuestion sampleQuestion(bool overwrite)
{
    ConfirmQuestion question;
    question.overwrite = overwrite;
    question.fileName = overwrite ? "報告書.txt" : "setup.exe";
    // On Linux the overwrite case gives "2024/", so pathInJob is "2024/報告書.txt" and the source
    // path "/home/user/文書/2024/報告書.txt". The places already end with a separator, so the parts are
    // simply joined.
    const std::string folder = overwrite ? "2024" + std::string(1, QDir::separator().toLatin1()) : std::string();
    question.pathInJob = folder + question.fileName;
    question.sourcePath = samplePlaces().documents + question.pathInJob;
    question.destinationPath = samplePlaces().stickDocuments + folder + question.fileName;
    question.sourceSize = overwrite ? 56789 : 1048576;
    question.sourceDate = FileDate::fromParts(2024, 3, 1, overwrite ? 14 : 0, overwrite ? 30 : 0, 0).value();
    if (overwrite) {
        question.destinationSize = 1234;
        question.destinationDate = FileDate::fromParts(2004, 5, 6, 9, 8, 6).value();
    }
    return question;
}

}  // namespace

const SamplePlaces& samplePlaces()
{
    static const SamplePlaces windows{
        "C:\\Users\\user\\文書\\", "C:\\Users\\user\\写真\\", "E:\\文書\\", "E:\\写真\\", "e", "E:\\"};
    static const SamplePlaces posix{
        "/home/user/文書/", "/home/user/写真/", "/media/user/USB/文書/", "/media/user/USB/写真/", "sdb",
        "/media/user/USB"};
    // Both sets are static, so the returned reference stays valid until the program ends.
    return QDir::separator() == QLatin1Char('\\') ? windows : posix;
}

std::vector<DemoDialog> makeDemoDialogs(CopySettings& settings, QWidget* owner)
{
    // Comes before the options dialog is built on the same object, so the sample values are there
    // whenever the dialog reads them.
    fillSampleOptions(settings);
    std::vector<DemoDialog> dialogs;
    dialogs.push_back({QStringLiteral("options"), std::make_unique<OptionsDialog>(settings, owner)});
    dialogs.push_back(
        {QStringLiteral("confirm-overwrite"), std::make_unique<CopyConfirmationDialog>(sampleQuestion(true), owner)});
    dialogs.push_back(
        {QStringLiteral("confirm-newfile"), std::make_unique<CopyConfirmationDialog>(sampleQuestion(false), owner)});
    return dialogs;
}

}  // namespace nimbra::gui
