#pragma once

#include "core/common/UiPort.h"

#include <QDialog>

class QIcon;
class QLabel;
class QPixmap;
class QPushButton;
class QStyle;

// The copy confirmation: a fresh dialog for every question. It only shows the question
// and hands back the choice; what the choice does to the run is the engine's business.
class TOWCheckDlg : public QDialog {
    Q_OBJECT
public:
    TOWCheckDlg(const nimbra::ConfirmQuestion& question, QWidget* owner);
    nimbra::ConfirmAnswer answer() const { return answer_; }

    // Shows the question modally and returns the user's choice.
    static nimbra::ConfirmAnswer ask(const nimbra::ConfirmQuestion& question, QWidget* owner);

    // Two pages with exchange arrows, the rear one crossed out.
    static QPixmap overwritePicture();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    QLabel* addLabel(const char* name, const QString& text, int left, int top);
    QLabel* addPicture(const char* name, int left, int top, int size);
    QPushButton* addButton(const char* name, const QString& text, const QIcon& icon, QRect place);
    void setTabOrderOfButtons();
    void FormCreate(const std::string& fileName);
    void showOverwriteForm(const nimbra::ConfirmQuestion& question);
    void showNewFileForm(const nimbra::ConfirmQuestion& question);
    void answerWith(nimbra::ConfirmAnswer answer);

    nimbra::ConfirmAnswer answer_ = nimbra::ConfirmAnswer::Skip;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* DSizeLabel = nullptr;
    QLabel* DTimeLabel = nullptr;
    QLabel* KakuninLabel = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* SSizeLabel = nullptr;
    QLabel* STimeLabel = nullptr;
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* AllOkBitBtn = nullptr;
};
