/*
 * Asks the person whether one file may be copied, either over a file already in the destination or
 * as a new one, and hands the choice back to the caller. ask() builds the dialog, blocks in its
 * event loop and reads the answer once that loop ends. The constructor first creates the controls,
 * then places them, then fills in the texts of one of the two questions, which share the same
 * labels. The buttons that store an answer go through answerWith(), while Skip rejects the dialog
 * and leaves the answer as it was. The overwrite picture is drawn in code by the helpers at the
 * top.
 */
#include "gui/CopyConfirmationDialog.h"

#include "core/common/FileDate.h"
#include "core/common/Text.h"
#include "gui/DialogFrame.h"
#include "gui/FileTypeIcon.h"
#include "gui/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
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

// The style's picture, or a close relative where the style has none.
QIcon buttonPicture(const QStyle& look, QStyle::StandardPixmap wanted, QStyle::StandardPixmap fallback)
{
    // A style may hand back a null icon for a picture it lacks. The fallback is returned
    // unchecked, so it can be null too, and the button then shows its text alone.
    QIcon icon = look.standardIcon(wanted);
    return icon.isNull() ? look.standardIcon(fallback) : icon;
}

// Draws a 20 by 26 page whose top left corner is at the origin. The top right corner is cut off
// diagonally, from (14, 0) to (20, 6).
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
    // Stands for text: with h at 26 the lines fall at y = 9, 13, 17 and 21, below the cut corner
    // and 4 in from either side.
    for (qreal y = 9; y <= h - 5; y += 4)
        painter.drawLine(origin + QPointF(4, y), origin + QPointF(w - 4, y));
}

void drawArrow(QPainter& painter, QPointF from, QPointF to)
{
    painter.setPen(QPen(QColor(0, 110, 200), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    // A vector of length 1 along the shaft, so that the head has the same size whatever the
    // arrow's length. The two ends must differ, or this divides by zero. From (25, 3) to (34, 9)
    // the length is about 10.8 and the vector about (0.83, 0.55).
    QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    QPointF across(-along.y(), along.x());
    painter.setBrush(QColor(0, 110, 200));
    painter.setPen(Qt::NoPen);
    // The tip lies 2 beyond the end of the shaft and the base 4 before it, reaching 4 to each
    // side: a head 6 long and 8 wide.
    painter.drawPolygon(QPolygonF({to + along * 2, to - along * 4 + across * 4, to - along * 4 - across * 4}));
}

}  // namespace

// The order of the calls matters: layOut() places the controls createControls() made, and the
// question functions write into them. They also need shownPath_, which falls back to the bare file
// name when the question carries no path.
CopyConfirmationDialog::CopyConfirmationDialog(const ConfirmQuestion& question, QWidget* owner)
    : QDialog(owner),
      shownPath_(nimbra::displayText(question.pathInJob.empty() ? question.fileName : question.pathInJob))
{
    setObjectName(QStringLiteral("copyConfirmationDialog"));
    setWindowTitle(uiText(Id::ConfirmOverwriteTitle));
    nimbra::gui::setUpDialogFrame(*this, 487, 209);
    createControls();
    layOut();
    showFileIcons(question.fileName);
    if (question.overwrite)
        showOverwriteQuestion(question);
    else
        showNewFileQuestion(question);
    // Space presses the focused button and Enter the default one, so both mean Yes when the dialog
    // opens.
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
    // Has to be read before the delete below, since the answer lives in the dialog.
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
    overwritePictureLabel_ = addPicture("overwritePictureLabel", 49);
    overwritePictureLabel_->setPixmap(overwritePicture());
    // The lines the question fills in hold their names until then, so that each is first
    // laid out a line high.
    fileLabel_ = addLabel("fileLabel", QStringLiteral("fileLabel"));
    currentFileLabel_ = addLabel("currentFileLabel", uiText(Id::ConfirmCurrentFile));
    // The slot is one pixel larger than the 32 pixel icon that showFileIcons() puts into it.
    destinationIconLabel_ = addPicture("destinationIconLabel", 33);
    destinationSizeLabel_ = addLabel("destinationSizeLabel", QStringLiteral("destinationSizeLabel"));
    destinationDateLabel_ = addLabel("destinationDateLabel", QStringLiteral("destinationDateLabel"));
    questionLabel_ = addLabel("questionLabel", uiText(Id::ConfirmOverwriteQuestion));
    sourceIconLabel_ = addPicture("sourceIconLabel", 33);
    sourceSizeLabel_ = addLabel("sourceSizeLabel", QStringLiteral("sourceSizeLabel"));
    sourceDateLabel_ = addLabel("sourceDateLabel", QStringLiteral("sourceDateLabel"));

    const QStyle& look = *style();
    // The four fixed widths and the gaps in layOut() add up to 465, or 481 with the left margin,
    // just inside the 487 given to setUpDialogFrame(). A wider button needs room found elsewhere
    // in the row.
    copyButton_ = addButton("copyButton", uiText(Id::ConfirmYes), look.standardIcon(QStyle::SP_DialogYesButton), 75);
    skipButton_ =
        addButton("skipButton", uiText(Id::ConfirmSkip), look.standardIcon(QStyle::SP_DialogCancelButton), 161);
    abortRunButton_ = addButton("abortRunButton", uiText(Id::ConfirmAbort),
                                buttonPicture(look, QStyle::SP_DialogAbortButton, QStyle::SP_BrowserStop), 113);
    copyAllButton_ = addButton("copyAllButton", uiText(Id::ConfirmYesToAll),
                               buttonPicture(look, QStyle::SP_DialogYesToAllButton, QStyle::SP_DialogYesButton), 97);
    copyButton_->setDefault(true);
    setTabOrderOfButtons();

    connect(copyButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::Yes); });
    connect(copyAllButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::YesToAll); });
    // Skip takes the same way out as Escape: answerWith() is not called, so ask() returns whatever
    // answer_ held from the start.
    connect(skipButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(abortRunButton_, &QPushButton::clicked, this, [this] { answerWith(ConfirmAnswer::Abort); });
}

// The column of texts, right of the picture: the file, and each of its two forms (the
// destination's, then the source's), its icon beside its size and date lines.
void CopyConfirmationDialog::layOut()
{
    auto fileForm = [](QLabel* icon, QLabel* size, QLabel* date) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addSpacing(8);
        // The slot keeps its place when the new-file question leaves the lower icon out.
        QSizePolicy keep = icon->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        icon->setSizePolicy(keep);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(15);
        row->addLayout(nimbra::gui::linesOnPitch(16, {size, date}));
        return row;
    };
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addSpacing(8);
    texts->addWidget(fileLabel_, 0, Qt::AlignLeft);
    texts->addSpacing(14);
    texts->addWidget(currentFileLabel_, 0, Qt::AlignLeft);
    texts->addSpacing(6);
    texts->addLayout(fileForm(destinationIconLabel_, destinationSizeLabel_, destinationDateLabel_));
    texts->addSpacing(8);
    texts->addWidget(questionLabel_, 0, Qt::AlignLeft);
    texts->addSpacing(4);
    texts->addLayout(fileForm(sourceIconLabel_, sourceSizeLabel_, sourceDateLabel_));

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    // The texts begin 88 from the dialog's left edge: margin 16, picture 49, gap 23. fileLine()
    // reckons with the constant kTextLeft instead of asking the layout, so a change here has to be
    // carried over there.
    top->addWidget(overwritePictureLabel_, 0, Qt::AlignTop);
    top->addSpacing(23);
    top->addLayout(texts);

    // In the order Tab takes them.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(copyButton_);
    buttons->addSpacing(5);
    buttons->addWidget(copyAllButton_);
    buttons->addSpacing(7);
    buttons->addWidget(skipButton_);
    buttons->addSpacing(7);
    buttons->addWidget(abortRunButton_);
    // Takes up the spare width, so that the buttons stay together at the left.
    buttons->addStretch();

    // Long names run on to the dialog's right edge.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 0, 8);
    column->setSpacing(0);
    column->addLayout(top);
    column->addSpacing(6);
    column->addLayout(buttons);
    column->addStretch();
}

QLabel* CopyConfirmationDialog::addLabel(const char* name, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    // A long name is cut off at the dialog's edge rather than widening the dialog.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QLabel* CopyConfirmationDialog::addPicture(const char* name, int size)
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QLatin1String(name));
    picture->setFixedSize(size, size);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QPushButton* CopyConfirmationDialog::addButton(const char* name, const QString& text, const QIcon& icon, int width)
{
    auto* button = new QPushButton(icon, text, this);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(width, 25);
    // The widths were made for a narrower face than most systems have: the text matters more.
    const int margins = 16;
    // The text, the icon and 16 for the margins must fit the fixed width, or the icon is dropped.
    // On the 75 wide button with a 16 pixel icon, a text of 43 keeps the icon and one of 44 loses
    // it.
    if (button->fontMetrics().horizontalAdvance(text) + button->iconSize().width() + margins > width)
        button->setIcon(QIcon());
    return button;
}

// Tab would otherwise follow the order of creation, in which the button for Yes to all comes last.
// This chain puts it second, as it stands in the row.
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

// Of a hundred files of one name only the folder tells which is meant; a path too long
// for the line keeps both its ends.
QString CopyConfirmationDialog::fileLine(Id pattern) const
{
    const QFontMetrics metrics = fileLabel_->fontMetrics();
    // The pattern filled with an empty path gives the width of the words around it, which differs
    // with the language.
    const int frame = metrics.horizontalAdvance(QString::fromStdString(nimbra::texts::format(pattern, {""})));
    const int room = width() - kTextLeft - kTextRightMargin - frame;
    // The path gets at least 40 pixels, even where the words leave less. With room for only 12 it
    // is still shortened to 40, and the line runs past its margin.
    const QString path = metrics.elidedText(QString::fromStdString(shownPath_), Qt::ElideMiddle, std::max(room, 40));
    return QString::fromStdString(nimbra::texts::format(pattern, {path.toStdString()}));
}

// The upper form describes the file already in the destination, and the lower one, under the
// question, the file that would replace it.
void CopyConfirmationDialog::showOverwriteQuestion(const ConfirmQuestion& question)
{
    fileLabel_->setText(fileLine(Id::ConfirmAlreadyExists));
    sourceSizeLabel_->setText(sizeLine(question.sourceSize));
    sourceDateLabel_->setText(dateLine(question.sourceDate));
    destinationSizeLabel_->setText(sizeLine(question.destinationSize));
    destinationDateLabel_->setText(dateLine(question.destinationDate));
}

// There is no file in the destination to describe, so the upper form takes the source's size and
// date and the lower one is emptied. The title set by the constructor is replaced as well.
void CopyConfirmationDialog::showNewFileQuestion(const ConfirmQuestion& question)
{
    setWindowTitle(uiText(Id::ConfirmNewFileTitle));
    fileLabel_->setText(fileLine(Id::ConfirmWillCopy));
    destinationSizeLabel_->setText(sizeLine(question.sourceSize));
    destinationDateLabel_->setText(dateLine(question.sourceDate));
    questionLabel_->setText(uiText(Id::ConfirmNewFileQuestion));
    sourceSizeLabel_->setText(QString());
    sourceDateLabel_->setText(QString());
    // Hidden, the icon still takes up its slot because of the size policy set in layOut().
    sourceIconLabel_->hide();
}

void CopyConfirmationDialog::answerWith(ConfirmAnswer answer)
{
    // Stored before accept() ends the event loop, because ask() reads it right afterwards. Abort
    // is accepted like Yes, so the dialog's result code does not tell them apart; only answer_
    // does.
    answer_ = answer;
    accept();
}

QPixmap CopyConfirmationDialog::overwritePicture()
{
    QPixmap picture(43, 41);
    // A new pixmap's contents are undefined until it is filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixels centre the one pixel wide outlines on whole pixels, which keeps them sharp
    // under antialiasing. The front sheet ends at (40.5, 38.5), just within the 43 by 41 picture.
    const QPointF rear(2.5, 2.5), front(20.5, 12.5);
    drawSheet(painter, rear);
    painter.setPen(QPen(QColor(220, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(rear + QPointF(2, 3), rear + QPointF(18, 23));
    painter.drawLine(rear + QPointF(18, 3), rear + QPointF(2, 23));
    // Drawn after the crossed-out sheet, because the two overlap by a strip 2 wide and the front
    // one has to cover it.
    drawSheet(painter, front);
    drawArrow(painter, QPointF(25, 3), QPointF(34, 9));
    drawArrow(painter, QPointF(15, 38), QPointF(6, 32));
    // The painter has to let go of the pixmap before it is returned; its destructor would run only
    // after the return value is made.
    painter.end();
    return picture;
}
