/*
 * Opens real modal message boxes and checks them from inside their own event loop. Showing a box
 * blocks until it is answered, so a test first queues a zero-delay timer; its callback finds the
 * active modal widget, copies what it shows into the test's locals and ends the box. The
 * expectations run on those copies once the call has returned. The display language outlives a
 * single test, so a test that changes it must put it back.
 */
#include "core/texts/Texts.h"
#include "gui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace nimbra;

// The real boxes: captions, icons, button texts, and what Escape answers.
TEST(MessageBoxesTest, ShowsTheConventionalCaptionsButtonsAndAnswers)
{
    struct Case {
        BoxKind kind;
        Buttons buttons;
        const char* caption;
        QMessageBox::Icon icon;
        QStringList buttonTexts;
        const char* press;  // the button's text; nullptr closes the box
        Answer expected;
    } cases[] = {
        {BoxKind::Confirmation,
         Buttons::YesNo,
         "確認",
         QMessageBox::Question,
         {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")},
         "はい(&Y)",
         Answer::Yes},
        {BoxKind::Confirmation,
         Buttons::YesNo,
         "確認",
         QMessageBox::Question,
         {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")},
         nullptr,
         Answer::No},
        {BoxKind::Confirmation,
         Buttons::OkCancel,
         "確認",
         QMessageBox::Question,
         {QStringLiteral("OK"), QStringLiteral("キャンセル")},
         "OK",
         Answer::Ok},
        {BoxKind::Confirmation,
         Buttons::OkCancel,
         "確認",
         QMessageBox::Question,
         {QStringLiteral("OK"), QStringLiteral("キャンセル")},
         nullptr,
         Answer::Cancel},
        {BoxKind::Warning, Buttons::Ok, "警告", QMessageBox::Warning, {QStringLiteral("OK")}, "OK", Answer::Ok},
        {BoxKind::Information,
         Buttons::Ok,
         "情報",
         QMessageBox::Information,
         {QStringLiteral("OK")},
         nullptr,
         Answer::Ok},
        {BoxKind::Error, Buttons::Ok, "エラー", QMessageBox::Critical, {QStringLiteral("OK")}, "OK", Answer::Ok},
        {BoxKind::PlatformError,
         Buttons::Ok,
         "Nimbra",
         QMessageBox::Critical,
         {QStringLiteral("OK")},
         "OK",
         Answer::Ok},
    };
    for (const Case& c : cases) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList texts;
        // Must be queued before the box is shown: showMessageBox does not return until something
        // ends the box, and its event loop is what runs this callback. Capturing by reference
        // works because the locals outlive that call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QAbstractButton* pressed = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                texts << button->text();
                if (c.press && button->text() == QString::fromUtf8(c.press))
                    pressed = button;
            }
            // Closing without a button must give the answer that refuses: No for Yes/No, Cancel
            // for OK/Cancel, and Ok where OK is the only button.
            if (pressed)
                pressed->click();
            else
                box->close();
        });
        // The carriage return must reach the box as a newline, which the last expectation checks.
        Answer answer = gui::showMessageBox(nullptr, c.kind, "一行目\r二行目", c.buttons);
        EXPECT_EQ(answer, c.expected) << c.caption;
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(icon, c.icon) << c.caption;
        // Sorting both lists keeps the order of the buttons out of the comparison.
        texts.sort();
        QStringList expectedTexts = c.buttonTexts;
        expectedTexts.sort();
        EXPECT_EQ(texts, expectedTexts) << c.caption;
        EXPECT_EQ(text, QStringLiteral("一行目\n二行目"));
    }
}

// A box with a short text stays as wide as its caption needs, so that no title bar cuts it.
TEST(MessageBoxesTest, ABoxIsNeverNarrowerThanItsCaption)
{
    texts::setLanguage(Language::English);
    int width = 0, captionWidth = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        width = box->width();
        box->close();
    });
    gui::showMessageBox(nullptr, BoxKind::Confirmation, "Go?", Buttons::Ok);
    // An empty caption would measure 0 and let a box of 100 pixels pass the next check.
    EXPECT_GT(captionWidth, 0);
    // A caption 80 pixels wide needs a box of at least 180.
    EXPECT_GE(width, captionWidth + 100);
    // Reached even if the assertion in the callback fails, since that leaves only the lambda; the
    // test above expects Japanese texts.
    texts::setLanguage(Language::Japanese);
}

}  // namespace
