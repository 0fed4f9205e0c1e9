/*
 * Works the automatic backup dialog without showing it: a test sets the widgets it finds by object
 * name, calls accept(), and compares the dialog's result with the settings file and the autostart
 * entry. Message boxes go to a list through gui::boxOverride. That hook belongs to the whole
 * program and holds a pointer to the fixture, so TearDown has to clear it.
 */
#include "core/settings/AppSettings.h"
#include "core/texts/Texts.h"
#include "gui/AutomaticBackupDialog.h"
#include "gui/DesktopAutostart.h"
#include "gui/MessageBoxes.h"
#include "os/FileSystem.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace nimbra::test {
namespace {

using nimbra::NoticeBox;
using texts::Id;

class AutomaticBackupDialogTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    std::vector<NoticeBox> boxes;

    void SetUp() override
    {
        // A real box would wait for a person and hold up the test.
        gui::boxOverride = [this](const NoticeBox& box) {
            boxes.push_back(box);
            return Answer::Ok;
        };
    }
    void TearDown() override { gui::boxOverride = nullptr; }
};

// The Run values of a key of the test's own: the real one starts programs at log-in.
QString testAutostartPlace()
{
#ifdef _WIN32
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\NimbraTest\\Run");
#else
    // No place is named here; the entry is read back from the temporary config folder.
    return {};
#endif
}

TEST_F(AutomaticBackupDialogTest, StartWithTheDesktopWritesTheEntryAndUntickingRemovesIt)
{
    fs::create_directories(tmp.path() / "config/Nimbra");
    AppSettings saved(*native, nativeText(tmp.path() / "config/Nimbra/nimbra.ini"));
    gui::DesktopAutostart autostart(testAutostartPlace());
    // The order matters: the second round starts with the entry the first one wrote, and so shows
    // that unticking removes it.
    for (const bool on : {true, false}) {
        AutomaticBackupDialog dialog(saved, testAutostartPlace());
        dialog.findChild<QCheckBox*>(QStringLiteral("StartWithDesktopCheckBox"))->setChecked(on);
        dialog.findChild<QRadioButton*>(QStringLiteral("ScheduleDailyRadioButton"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("ScheduleTimeEdit"))->setText(QStringLiteral("07:30"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(autostart.isOn(), on);
        // Read through a new object, so that the check sees what reached the file.
        const CompanionSettings stored = AppSettings(*native, saved.file().path()).readCompanionSettings();
        EXPECT_EQ(stored.startWithDesktop, on);
        EXPECT_EQ(stored.scheduleKind, ScheduleKind::Daily);
        EXPECT_EQ(stored.scheduleTime, "07:30");
#ifndef _WIN32
        if (on) {
            const std::string entry = readFile(tmp.path() / "config/autostart/nimbra.desktop");
            const QString exec = gui::DesktopAutostart::command(QApplication::applicationFilePath());
            // The line breaks on both sides make the whole line match, so neither a longer command
            // nor a key that merely ends in Exec passes.
            EXPECT_NE(entry.find("\nExec=" + exec.toStdString() + "\n"), std::string::npos) << entry;
        }
#endif
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AutomaticBackupDialogTest, TimeThatIsNoTimeKeepsTheDialogOpenAndWritesNothing)
{
    AppSettings saved(*native, nativeText(tmp.path() / "config/Nimbra/nimbra.ini"));
    AutomaticBackupDialog dialog(saved, testAutostartPlace());
    dialog.findChild<QRadioButton*>(QStringLiteral("ScheduleDailyRadioButton"))->setChecked(true);
    // An hour without minutes.
    dialog.findChild<QLineEdit*>(QStringLiteral("ScheduleTimeEdit"))->setText(QStringLiteral("7:"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, texts::text(Id::AutoTimeInvalid));
    // The file was not there before, so its absence shows that the time is checked before anything
    // is stored.
    EXPECT_FALSE(fs::exists(tmp.path() / "config/Nimbra/nimbra.ini"));
}

}  // namespace
}  // namespace nimbra::test
