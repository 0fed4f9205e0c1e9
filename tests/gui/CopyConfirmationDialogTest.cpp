#include "support/TempXdgHome.h"

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"
#include "core/run/CopyRun.h"
#include "core/run/Session.h"
#include "gui/CopyConfirmationDialog.h"
#include "gui/FileTypeIcon.h"
#include "os/Clock.h"
#include "os/FileSystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using nimbra::ConfirmAnswer;
using nimbra::ConfirmQuestion;
using nimbra::FileDate;

namespace {

// The result is unwrapped without a check, so the parts must form a date that fromParts() accepts.
FileDate at(int year, int month, int day, int hour, int minute, int second)
{
    return FileDate::fromParts(year, month, day, hour, minute, second).value();
}

// pathInJob is left unset, so the dialog falls back to fileName. Sizes and dates of the two sides
// all differ, so a form that mixed them up would show the wrong text.
ConfirmQuestion overwriteQuestion()
{
    ConfirmQuestion q;
    q.overwrite = true;
    q.fileName = "報告.txt";
    q.sourcePath = "/src/報告.txt";
    q.destinationPath = "/dst/報告.txt";
    q.sourceSize = 1234;
    q.sourceDate = at(2004, 5, 6, 9, 8, 6);
    q.destinationSize = 0;
    q.destinationDate = at(2003, 12, 31, 0, 0, 0);
    return q;
}

// Keeps the name, the source size and the source date of the overwrite question, so both forms can
// be compared on the same file; only what belongs to an existing destination is taken away.
ConfirmQuestion newFileQuestion()
{
    ConfirmQuestion q = overwriteQuestion();
    q.overwrite = false;
    q.destinationSize = 0;
    q.destinationDate = {};
    return q;
}

// ask() does not hand out its dialog, so it is looked for among the top-level widgets. One that
// exists but is not shown is passed over, and null comes back when none is open.
CopyConfirmationDialog* openConfirmation()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CopyConfirmationDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Asks the question and lets `user` act on the dialog once it is open.
ConfirmAnswer askWhile(const ConfirmQuestion& question, std::function<void(CopyConfirmationDialog&)> user)
{
    // Queued before ask() blocks, so that it fires in the event loop ask() runs. In the other
    // order nothing would be left to answer the dialog.
    QTimer::singleShot(0, [user] {
        CopyConfirmationDialog* dialog = openConfirmation();
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
        // An action that did not close the dialog is reported and the dialog rejected, so that
        // ask() returns and the test fails instead of hanging.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->done(QDialog::Rejected);
        }
    });
    return CopyConfirmationDialog::ask(question, nullptr);
}

// The event is delivered at once, without the window system. A press that the focused button
// ignores goes on to its parent, which is how Escape reaches the dialog.
void press(QWidget& target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &down);
}

// A missing label is recorded as a failure and read as an empty text. A test that expects an empty
// text therefore still fails when the label itself is gone.
QString text(const CopyConfirmationDialog& dialog, const char* label)
{
    auto* widget = dialog.findChild<QLabel*>(QLatin1String(label));
    EXPECT_NE(widget, nullptr) << label;
    return widget ? widget->text() : QString();
}

QLabel* picture(const CopyConfirmationDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<QLabel*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A missing button ends only this helper. Inside askWhile() the dialog is then found still open
// and gets rejected, so the test does not hang.
void click(CopyConfirmationDialog& dialog, const char* button)
{
    auto* widget = dialog.findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(widget, nullptr) << button;
    widget->click();
}

class CopyConfirmationDialogTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so no two tests share this object.
    TempXdgHome home;
};

TEST_F(CopyConfirmationDialogTest, EveryWayOfAnsweringGivesItsAnswer)
{
    struct Case {
        const char* how;
        std::function<void(CopyConfirmationDialog&)> user;
        ConfirmAnswer expected;
    };
    const Case cases[] = {
        {"Enter", [](CopyConfirmationDialog& d) { press(*d.focusWidget(), Qt::Key_Return); }, ConfirmAnswer::Yes},
        {"Escape", [](CopyConfirmationDialog& d) { press(*d.focusWidget(), Qt::Key_Escape); }, ConfirmAnswer::Skip},
        {"close box", [](CopyConfirmationDialog& d) { d.close(); }, ConfirmAnswer::Skip},
        {"はい", [](CopyConfirmationDialog& d) { click(d, "copyButton"); }, ConfirmAnswer::Yes},
        {"すべてはい", [](CopyConfirmationDialog& d) { click(d, "copyAllButton"); }, ConfirmAnswer::YesToAll},
        {"このファイルはキャンセル", [](CopyConfirmationDialog& d) { click(d, "skipButton"); }, ConfirmAnswer::Skip},
        {"ｺﾋﾟｰ処理の中止", [](CopyConfirmationDialog& d) { click(d, "abortRunButton"); }, ConfirmAnswer::Abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        for (const ConfirmQuestion& question : {overwriteQuestion(), newFileQuestion()})
            EXPECT_EQ(askWhile(question, c.user), c.expected);
    }
}

// Deleting a widget deletes its children, so a dialog parented to the owner vanishes while ask()
// is still waiting. The expected answer is Abort, not the Skip of a dialog that was merely closed.
// The owner lives on the heap because the timer deletes it.
TEST_F(CopyConfirmationDialogTest, AnOwnerClosedDuringTheQuestionAbortsTheRun)
{
    auto* owner = new QWidget;
    QTimer::singleShot(0, [owner] { delete owner; });
    EXPECT_EQ(CopyConfirmationDialog::ask(overwriteQuestion(), owner), ConfirmAnswer::Abort);
}

TEST_F(CopyConfirmationDialogTest, OpensWithTheFocusOnYesAndTabsThroughTheButtons)
{
    QStringList order;
    askWhile(overwriteQuestion(), [&order](CopyConfirmationDialog& d) {
        QWidget* w = d.focusWidget();
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 4; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        d.reject();
    });
    EXPECT_EQ(order, QStringList({"copyButton", "copyAllButton", "skipButton", "abortRunButton"}));
}

TEST_F(CopyConfirmationDialogTest, OverwriteFormShowsTheDestinationAboveTheSource)
{
    CopyConfirmationDialog dialog(overwriteQuestion(), nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("copyConfirmationDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ﾌｧｲﾙの上書きの確認"));
    EXPECT_EQ(dialog.size(), QSize(487, 209));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(text(dialog, "fileLabel"), QStringLiteral("コピー先には既に'報告.txt'ファイルが存在します。"));
    EXPECT_EQ(text(dialog, "currentFileLabel"), QStringLiteral("現在のﾌｧｲﾙ"));
    EXPECT_EQ(text(dialog, "questionLabel"), QStringLiteral("に次の新しいﾌｧｲﾙを上書きしますか?"));
    EXPECT_EQ(text(dialog, "destinationSizeLabel"), QStringLiteral("サイズ: 0Bytes"));
    EXPECT_EQ(text(dialog, "destinationDateLabel"), QStringLiteral("更新日時: 2003/12/31"));
    EXPECT_EQ(text(dialog, "sourceSizeLabel"), QStringLiteral("サイズ: 1,234Bytes"));
    EXPECT_EQ(text(dialog, "sourceDateLabel"), QStringLiteral("更新日時: 2004/05/06 9:08:06"));
    for (const char* name : {"overwritePictureLabel", "destinationIconLabel", "sourceIconLabel"}) {
        EXPECT_FALSE(picture(dialog, name)->isHidden()) << name;
        EXPECT_FALSE(picture(dialog, name)->pixmap().isNull()) << name;
    }
}

// Of many files of one name the folder tells which one is meant; a long path keeps both
// its ends and the line stays inside the dialog.
TEST_F(CopyConfirmationDialogTest, TheFileIsNamedByItsPathInTheJob)
{
#ifdef _WIN32
    GTEST_SKIP() << "the eliding depends on font metrics that differ under Wine; checked on Linux";
#endif
    ConfirmQuestion q = overwriteQuestion();
    q.fileName = "file0042.txt";
    q.pathInJob = "2024/03/file0042.txt";
    EXPECT_EQ(text(CopyConfirmationDialog(q, nullptr), "fileLabel"),
              QStringLiteral("コピー先には既に'2024/03/file0042.txt'ファイルが存在します。"));
    q.pathInJob = "a\x1b.txt";
    EXPECT_EQ(text(CopyConfirmationDialog(q, nullptr), "fileLabel"),
              QStringLiteral("コピー先には既に'a\\x1b.txt'ファイルが存在します。"));

    q.fileName = std::string(200, 'n') + ".txt";
    q.pathInJob = "deep/" + q.fileName;
    for (bool overwrite : {true, false}) {
        q.overwrite = overwrite;
        CopyConfirmationDialog dialog(q, nullptr);
        dialog.show();
        auto* line = dialog.findChild<QLabel*>(QStringLiteral("fileLabel"));
        EXPECT_TRUE(line->text().contains(QStringLiteral("'deep/nnn"))) << line->text().toStdString();
        EXPECT_TRUE(line->text().contains(QStringLiteral("…"))) << line->text().toStdString();
        EXPECT_TRUE(line->text().contains(QStringLiteral("nnn.txt'"))) << line->text().toStdString();
        EXPECT_LE(line->mapTo(&dialog, QPoint(line->fontMetrics().horizontalAdvance(line->text()), 0)).x(),
                  dialog.width());
    }
}

TEST_F(CopyConfirmationDialogTest, NewFileFormShowsTheSourceAboveAndAnEmptyLowerSlot)
{
    CopyConfirmationDialog dialog(newFileQuestion(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ファイルコピーの確認"));
    EXPECT_EQ(text(dialog, "fileLabel"), QStringLiteral("ファイル'報告.txt'をコピーします。"));
    EXPECT_EQ(text(dialog, "currentFileLabel"), QStringLiteral("現在のﾌｧｲﾙ"));
    EXPECT_EQ(text(dialog, "destinationSizeLabel"), QStringLiteral("サイズ: 1,234Bytes"));
    EXPECT_EQ(text(dialog, "destinationDateLabel"), QStringLiteral("更新日時: 2004/05/06 9:08:06"));
    EXPECT_EQ(text(dialog, "questionLabel"), QStringLiteral("よろしいですか?"));
    EXPECT_EQ(text(dialog, "sourceSizeLabel"), QString());
    EXPECT_EQ(text(dialog, "sourceDateLabel"), QString());
    EXPECT_TRUE(picture(dialog, "sourceIconLabel")->isHidden());
    EXPECT_FALSE(picture(dialog, "destinationIconLabel")->isHidden());
    EXPECT_FALSE(picture(dialog, "destinationIconLabel")->pixmap().isNull());
}

TEST_F(CopyConfirmationDialogTest, FileTypeIconsComeFromTheThemeWithDrawnStandIns)
{
    nimbra::gui::setUpIconTheme();
    const QString executable = QStringLiteral("application-x-executable");
    // The extension is compared without regard to case.
    for (const char* name : {"SETUP.EXE", "setup.exe", "libfoo.so"})
        EXPECT_EQ(nimbra::gui::fileTypeIconName(QString::fromUtf8(name)), executable) << name;
    // A name without an extension and one that ends in a dot must also get an icon.
    for (const char* name : {"README", "notes.txt", "写真.png", "noname."}) {
        QString icon = nimbra::gui::fileTypeIconName(QString::fromUtf8(name));
        EXPECT_FALSE(icon.isEmpty()) << name;
        EXPECT_NE(icon, executable) << name;
        EXPECT_FALSE(nimbra::gui::fileTypeIcon(QString::fromUtf8(name)).isNull()) << name;
    }
    for (bool program : {false, true})
        EXPECT_FALSE(nimbra::gui::drawnFileIcon(program).pixmap(32, 32).isNull());
}

// Answers every message box as the user who wants the run to go ahead, and shows the
// real confirmation dialog.
class DialogUi : public nimbra::UiPort {
public:
    void searchCountChanged(std::int64_t) override {}
    void fileStarted(const std::string&, std::int64_t) override {}
    void copyCountChanged(std::int64_t) override {}
    void gaugeChanged(int, bool) override {}
    void processEvents() override {}
    void playSound(nimbra::Sound) override {}
    nimbra::Answer notify(const nimbra::Notice& notice) override { return nimbra::texts::boxOf(notice).accepted(); }
    ConfirmAnswer askConfirm(const ConfirmQuestion& question) override
    {
        // Only the first question is answered by the test; a later one is a fault.
        if (++questions > 1)
            return ConfirmAnswer::Skip;
        return CopyConfirmationDialog::ask(question, nullptr);
    }
    void setJobLock(bool) override {}
    void clearLog() override {}
    void appendLogWindow(const std::string&) override {}

    // Goes up before the answer is chosen, so surplus questions are counted too.
    int questions = 0;
};

TEST_F(CopyConfirmationDialogTest, YesToAllCopiesTheRestOfTheRunWithoutAsking)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("src"));
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        QFile file(root.filePath(QStringLiteral("src/") + QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write("data");
    }
    nimbra::Session session(nimbra::os::makeNativeFileSystem(), nimbra::os::systemClock(), root.path().toStdString());
    nimbra::CopySettings& settings = session.settings();
    settings.set(nimbra::Switch::NewFileCopy, true);
    settings.set(nimbra::Switch::CopyCheck, true);
    settings.setText(nimbra::TextField::SourceFolder, root.filePath(QStringLiteral("src")).toStdString());
    settings.setText(nimbra::TextField::DestFolder, root.filePath(QStringLiteral("dst")).toStdString());
    nimbra::RunState& state = session.state();
    DialogUi ui;
    nimbra::CopyRun run(session, ui);

    QTimer::singleShot(0, [] {
        CopyConfirmationDialog* dialog = openConfirmation();
        ASSERT_NE(dialog, nullptr);
        click(*dialog, "copyAllButton");
    });
    run.start();

    EXPECT_EQ(ui.questions, 1);
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("dst"))).entryList(QDir::Files),
              QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(settings.on(nimbra::Switch::CopyCheck)) << "for that run only";
    EXPECT_TRUE(settings.enabled(nimbra::Control::OWCheck));
    EXPECT_FALSE(state.stop.requested());
}

}  // namespace
