#include "gui/CopyConfirmationDialog.h"

#include "core/common/FileDate.h"
#include "gui/DialogFrame.h"
#include "gui/FileTypeIcon.h"
#include "gui/UiText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <cmath>

using nimbra::ConfirmAnswer;
using nimbra::ConfirmQuestion;
using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

QString sizeLine(std::int64_t size)
{
    return QString::fromStdString(nimbra::texts::format(Id::ConfirmSize, {nimbra::sizeText(size)}));
}

QString dateLine(nimbra::FileDate date)
{
    return QString::fromStdString(nimbra::texts::format(Id::ConfirmDate, {nimbra::dateText(date)}));
}

void setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

// The style's picture, or a close relative where the style has none.
QIcon buttonPicture(const QStyle& look, QStyle::StandardPixmap wanted, QStyle::StandardPixmap fallback)
{
    QIcon icon = look.standardIcon(wanted);
    return icon.isNull() ? look.standardIcon(fallback) : icon;
}

void drawSheet(QPainter& painter, QPointF origin)
{
    const qreal w = 20, h = 26, fold = 6;
    QPainterPath sheet;
    sheet.moveTo(origin);
    sheet.lineTo(origin + QPointF(w - fold, 0));
    sheet.lineTo(origin + QPointF(w, fold));
    sheet.lineTo(origin + QPointF(w, h));
    sheet.lineTo(origin + QPointF(0, h));
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = 9; y <= h - 5; y += 4)
        painter.drawLine(origin + QPointF(4, y), origin + QPointF(w - 4, y));
}

void drawArrow(QPainter& painter, QPointF from, QPointF to)
{
    painter.setPen(QPen(QColor(0, 110, 200), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    QPointF across(-along.y(), along.x());
    painter.setBrush(QColor(0, 110, 200));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({to + along * 2, to - along * 4 + across * 4, to - along * 4 - across * 4}));
}

}  // namespace

CopyConfirmationDialog::CopyConfirmationDialog(const ConfirmQuestion& question, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("OWCheckDlg"));
    setWindowTitle(uiText(Id::ConfirmOverwriteTitle));
    nimbra::gui::setUpDialogFrame(*this, 487, 209);
    createControls();
    showFileIcons(question.fileName);
    if (question.overwrite)
        showOverwriteQuestion(question);
    else
        showNewFileQuestion(question);
    copyButton_->setFocus();
}

// On the heap, because an owner that goes away while the question is open takes the
// dialog with it; a run whose window is gone has nothing left to copy for.
ConfirmAnswer CopyConfirmationDialog::ask(const ConfirmQuestion& question, QWidget* owner)
{
    QPointer<CopyConfirmationDialog> dialog = new CopyConfirmationDialog(question, owner);
    dialog->exec();
    if (!dialog)
        return ConfirmAnswer::Abort;
    ConfirmAnswer answer = dialog->answer();
    delete dialog;
    return answer;
}

void CopyConfirmationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nimbra::gui::centreOnScreen(*this);
}

void CopyConfirmationDialog::createControls()
{
    overwritePictureLabel_ = addPicture("Image1", 16, 8, 49);
    overwritePictureLabel_->setPixmap(overwritePicture());
    fileLabel_ = addLabel("Label1", QStringLiteral("Label1"), 88, 16);
    currentFileLabel_ = addLabel("Label2", uiText(Id::ConfirmCurrentFile), 88, 48);
    destinationIconLabel_ = addPicture("Image3", 96, 72, 33);
    destinationSizeLabel_ = addLabel("DSizeLabel", QStringLiteral("DSizeLabel"), 144, 72);
    destinationDateLabel_ = addLabel("DTimeLabel", QStringLiteral("DTimeLabel"), 144, 88);
    questionLabel_ = addLabel("KakuninLabel", uiText(Id::ConfirmOverwriteQuestion), 88, 114);
    sourceIconLabel_ = addPicture("Image4", 96, 136, 33);
    sourceSizeLabel_ = addLabel("SSizeLabel", QStringLiteral("SSizeLabel"), 144, 136);
    sourceDateLabel_ = addLabel("STimeLabel", QStringLiteral("STimeLabel"), 144, 152);

    const QStyle& look = *style();
    copyButton_ =
        addButton("OkBitBtn", uiText(Id::ConfirmYes), look.standardIcon(QStyle::SP_DialogYesButton), {16, 176, 75, 25});
    skipButton_ = addButton("CancelBitBtn", uiText(Id::ConfirmSkip), look.standardIcon(QStyle::SP_DialogCancelButton),
                            {200, 176, 161, 25});
    abortRunButton_ =
        addButton("BitBtn1", uiText(Id::ConfirmAbort),
                  buttonPicture(look, QStyle::SP_DialogAbortButton, QStyle::SP_BrowserStop), {368, 176, 113, 25});
    copyAllButton_ =
        addButton("AllOkBitBtn", uiText(Id::ConfirmYesToAll),
                  buttonPicture(look, QStyle::SP_DialogYesToAllButton, QStyle::SP_DialogYesButton), {96, 176, 97, 25});
    copyButton_->setDefault(true);
    setTabOrderOfButtons();

    connect(copyButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::Yes); });
    connect(copyAllButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::YesToAll); });
    connect(skipButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(abortRunButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::Abort); });
}

QLabel* CopyConfirmationDialog::addLabel(const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    setLabelText(label, text);
    return label;
}

QLabel* CopyConfirmationDialog::addPicture(const char* name, int left, int top, int size)
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(left, top, size, size);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QPushButton* CopyConfirmationDialog::addButton(const char* name, const QString& text, const QIcon& icon, QRect place)
{
    auto* button = new QPushButton(icon, text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // The places were made for a narrower face than most systems have: the text matters more.
    const int margins = 16;
    if (button->fontMetrics().horizontalAdvance(text) + button->iconSize().width() + margins > place.width())
        button->setIcon(QIcon());
    return button;
}

void CopyConfirmationDialog::setTabOrderOfButtons()
{
    setTabOrder(copyButton_, copyAllButton_);
    setTabOrder(copyAllButton_, skipButton_);
    setTabOrder(skipButton_, abortRunButton_);
}

// Both slots show the same type: the two files share their name.
void CopyConfirmationDialog::showFileIcons(const std::string& fileName)
{
    QIcon icon = nimbra::gui::fileTypeIcon(QString::fromStdString(fileName));
    if (icon.isNull())
        return;
    QPixmap picture = icon.pixmap(QSize(32, 32));
    destinationIconLabel_->setPixmap(picture);
    sourceIconLabel_->setPixmap(picture);
}

void CopyConfirmationDialog::showOverwriteQuestion(const ConfirmQuestion& question)
{
    setLabelText(fileLabel_,
                 QString::fromStdString(nimbra::texts::format(Id::ConfirmAlreadyExists, {question.fileName})));
    setLabelText(sourceSizeLabel_, sizeLine(question.sourceSize));
    setLabelText(sourceDateLabel_, dateLine(question.sourceDate));
    setLabelText(destinationSizeLabel_, sizeLine(question.destinationSize));
    setLabelText(destinationDateLabel_, dateLine(question.destinationDate));
}

void CopyConfirmationDialog::showNewFileQuestion(const ConfirmQuestion& question)
{
    setWindowTitle(uiText(Id::ConfirmNewFileTitle));
    setLabelText(fileLabel_, QString::fromStdString(nimbra::texts::format(Id::ConfirmWillCopy, {question.fileName})));
    setLabelText(destinationSizeLabel_, sizeLine(question.sourceSize));
    setLabelText(destinationDateLabel_, dateLine(question.sourceDate));
    setLabelText(questionLabel_, uiText(Id::ConfirmNewFileQuestion));
    setLabelText(sourceSizeLabel_, QString());
    setLabelText(sourceDateLabel_, QString());
    sourceIconLabel_->hide();
}

void CopyConfirmationDialog::answerWith(ConfirmAnswer answer)
{
    answer_ = answer;
    accept();
}

QPixmap CopyConfirmationDialog::overwritePicture()
{
    QPixmap picture(43, 41);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF rear(2.5, 2.5), front(20.5, 12.5);
    drawSheet(painter, rear);
    painter.setPen(QPen(QColor(220, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(rear + QPointF(2, 3), rear + QPointF(18, 23));
    painter.drawLine(rear + QPointF(18, 3), rear + QPointF(2, 23));
    drawSheet(painter, front);
    drawArrow(painter, QPointF(25, 3), QPointF(34, 9));
    drawArrow(painter, QPointF(15, 38), QPointF(6, 32));
    painter.end();
    return picture;
}
