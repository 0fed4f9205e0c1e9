#include "gui/MessageBoxes.h"

#include "core/common/PlatformError.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace nimbra::gui {

std::function<Answer(const BoxRequest&)> boxOverride;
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

std::vector<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    }
    return {Answer::Ok};
}

// The messages mark line breaks with a carriage return, as the home platform did.
QString displayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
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
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

Answer showMessageBox(QWidget* owner, BoxKind kind, const std::string& text, Buttons buttons)
{
    if (boxOverride)
        return boxOverride({kind, text, buttons});

    QMessageBox box(iconOf(kind), QString::fromStdString(captionOf(kind)), displayText(text), QMessageBox::NoButton,
                    owner);
    std::vector<Answer> answers = answersOf(buttons);
    std::vector<QPushButton*> pushButtons;
    for (Answer answer : answers)
        pushButtons.push_back(box.addButton(QString::fromStdString(buttonText(answer)), roleOf(answer)));
    keepTitleWhole(box);
    box.setDefaultButton(pushButtons.front());
    // Escape and the close box give the last button: Cancel, No, or the only OK.
    box.setEscapeButton(pushButtons.back());
    box.exec();
    for (std::size_t i = 0; i < pushButtons.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return answers[i];
    return answers.back();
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
