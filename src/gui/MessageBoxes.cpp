/*
 * Builds and runs the program's modal message boxes and sounds the bell. A notice's kind picks the
 * icon, its text gets line feeds for breaks, and each entry of its button row becomes a push
 * button; the button clicked is mapped back to its answer. The overload taking a kind and the
 * platform error box both end in the overload taking a notice, so the override set there answers
 * for them too.
 */
#include "gui/MessageBoxes.h"

#include "core/common/PlatformError.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace nimbra::gui {

std::function<Answer(const NoticeBox&)> boxOverride;
std::function<void(Sound)> soundOverride;

namespace {

QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Error:
    case BoxKind::PlatformError: return QMessageBox::Critical;
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators, since the switch has no default.
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::AcceptRole;
    case Answer::Cancel: return QMessageBox::RejectRole;
    case Answer::Yes: return QMessageBox::YesRole;
    case Answer::No: return QMessageBox::NoRole;
    }
    return QMessageBox::AcceptRole;
}

// The messages mark line breaks with a carriage return, as the home platform did.
QString displayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    // The pair goes first: were lone carriage returns replaced before it, "a\r\nb" would become
    // two line breaks instead of one.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace

// A short text makes a box narrower than its caption, which the window manager then cuts
// ("Confir…ation"): the box is kept as wide as the caption in a bold face, with room for
// the title bar's buttons.
void keepTitleWhole(QMessageBox& box)
{
    constexpr int kTitleBarButtons = 140;
    QFont bold = box.font();
    bold.setBold(true);
    const int wanted = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // A spacer of no height in a new last row across all columns forces the width: a caption of
    // 200 px asks for 340. A box without a grid layout is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

Answer showMessageBox(QWidget* owner, const NoticeBox& notice)
{
    if (boxOverride)
        return boxOverride(notice);

    QMessageBox box(iconOf(notice.kind), QString::fromStdString(notice.caption), displayText(notice.text),
                    QMessageBox::NoButton, owner);
    std::vector<QPushButton*> pushButtons;
    QPushButton* declining = nullptr;
    for (const BoxButton& button : notice.row) {
        // Buttons are added in row order, so index i means the same entry in both lists when the
        // click is looked up below.
        pushButtons.push_back(box.addButton(QString::fromStdString(button.text), roleOf(button.answer)));
        if (button.answer == notice.declined)
            declining = pushButtons.back();
    }
    keepTitleWhole(box);
    // The first button is the default, so the row must hold at least one entry; front() on an
    // empty vector is undefined.
    box.setDefaultButton(pushButtons.front());
    box.setEscapeButton(declining);
    box.exec();
    for (std::size_t i = 0; i < pushButtons.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return notice.row[i].answer;
    // No button of the row was clicked, so the box counts as declined.
    return notice.declined;
}

Answer showMessageBox(QWidget* owner, BoxKind kind, const std::string& text, Buttons buttons)
{
    return showMessageBox(owner, texts::boxOf(kind, text, buttons));
}

void showPlatformError(QWidget* owner, const std::string& message)
{
    showMessageBox(owner, BoxKind::PlatformError, errorBoxText(message), Buttons::Ok);
}

void playSound(Sound sound)
{
    if (soundOverride)
        soundOverride(sound);
    else
        QApplication::beep();
}

}  // namespace nimbra::gui
