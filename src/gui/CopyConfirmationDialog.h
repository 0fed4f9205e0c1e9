#pragma once

#include "core/common/UiPort.h"
#include "core/texts/Texts.h"

#include <QDialog>

class QIcon;
class QLabel;
class QPixmap;
class QPushButton;
class QStyle;

// The copy confirmation: a fresh dialog for every question. It only shows the question
// and hands back the choice; what the choice does to the run is the engine's business.
class CopyConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    // The file is named by its path in the job, elided in the middle when long.
    CopyConfirmationDialog(const nimbra::ConfirmQuestion& question, QWidget* owner);
    nimbra::ConfirmAnswer answer() const { return answer_; }

    // Shows the question modally and returns the user's choice.
    static nimbra::ConfirmAnswer ask(const nimbra::ConfirmQuestion& question, QWidget* owner);

    // Two pages with exchange arrows, the rear one crossed out.
    static QPixmap overwritePicture();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void layOut();
    QLabel* addLabel(const char* name, const QString& text);
    QLabel* addPicture(const char* name, int size);
    QPushButton* addButton(const char* name, const QString& text, const QIcon& icon, int width);
    void setTabOrderOfButtons();
    void showFileIcons(const std::string& fileName);
    void showOverwriteQuestion(const nimbra::ConfirmQuestion& question);
    void showNewFileQuestion(const nimbra::ConfirmQuestion& question);
    void answerWith(nimbra::ConfirmAnswer answer);
    QString fileLine(nimbra::texts::Id pattern) const;

    // Where the file line starts (the margin, the picture and the gap after it) and the
    // room kept right of it.
    static constexpr int kTextLeft = 16 + 49 + 23;
    static constexpr int kTextRightMargin = 8;

    const std::string shownPath_;
    nimbra::ConfirmAnswer answer_ = nimbra::ConfirmAnswer::Skip;
    QLabel* overwritePictureLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* currentFileLabel_ = nullptr;
    QLabel* destinationIconLabel_ = nullptr;
    QLabel* destinationSizeLabel_ = nullptr;
    QLabel* destinationDateLabel_ = nullptr;
    QLabel* questionLabel_ = nullptr;
    QLabel* sourceIconLabel_ = nullptr;
    QLabel* sourceSizeLabel_ = nullptr;
    QLabel* sourceDateLabel_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* skipButton_ = nullptr;
    QPushButton* abortRunButton_ = nullptr;
    QPushButton* copyAllButton_ = nullptr;
};
