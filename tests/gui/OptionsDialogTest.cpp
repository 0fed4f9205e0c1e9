/*
 * Drives the options dialog through its widgets' object names and compares it with the
 * CopySettings model it was built on, in both directions. A click or a new text must reach the
 * model at once, and a change in the model must show in the open dialog, including which controls
 * are enabled. There is no commit step, so OK, Cancel and Escape leave the model as it is. Tests
 * choose when to build the dialog, because values set before and after that moment must give the
 * same picture. File pickers are modal and are answered from a timer queued before the click.
 */
#include "core/texts/Texts.h"
#include "support/TempXdgHome.h"

#include "core/common/CopySettings.h"
#include "gui/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using nimbra::Control;
using nimbra::CopySettings;
using nimbra::Switch;
using nimbra::TextField;

namespace {

// Googletest builds a new fixture for each test, so a test starts with fresh settings and no
// dialog. The lookup helpers go through form and therefore need create() first.
class OptionsDialogTest : public ::testing::Test {
protected:
    // Finds a widget by object name and type. The default type lets enabled() ask about a control
    // without knowing its class. The check is an EXPECT because a fatal assertion cannot be used
    // in a function that returns a value.
    template <class W = QWidget>
    W* child(const char* name) const
    {
        W* widget = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QCheckBox* box(const char* name) const { return child<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    bool enabled(const char* name) const { return child(name)->isEnabled(); }
    // When called again, the new dialog is built before the assignment destroys the old one, so
    // for a moment both exist on the same settings.
    void create() { form = std::make_unique<OptionsDialog>(settings, nullptr); }

    // Runs the picker opened by clicking the button, with what the user does in it.
    void pick(const char* button, const std::function<void(QFileDialog&)>& user)
    {
        // Queued before the click, because the click returns only once the picker has closed; that
        // is also why user may be captured by reference.
        QTimer::singleShot(0, [&user] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            user(*picker);
            // A picker left open would keep the click from returning and hang the test, so it is
            // reported and then rejected.
            if (picker->isVisible()) {
                ADD_FAILURE() << "the picker stayed open";
                picker->reject();
            }
        });
        child<QPushButton>(button)->click();
    }

    // Members are destroyed in reverse order: the dialog goes before the settings it was built on,
    // and the home goes last.
    TempXdgHome home;
    CopySettings settings;
    std::unique_ptr<OptionsDialog> form;
};

// The widgets that script mode disables and that leaving it enables. The script file box and its
// browse button go the opposite way and are checked separately.
const char* const kParmEOWidgets[] = {"logCheckBox",       "logNameCheckBox", "logFileEdit", "logBrowseButton",
                                      "dateCheckBox",      "yearEdit",        "monthEdit",   "dayEdit",
                                      "extensionCheckBox", "extensionGroup"};

TEST_F(OptionsDialogTest, WithNothingStoredShowsTheDesignStates)
{
    create();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("オプション設定"));
    EXPECT_EQ(form->size(), QSize(344, 411));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    for (const char* name : {"scriptCheckBox", "logCheckBox", "logNameCheckBox", "dateCheckBox", "extensionCheckBox"})
        EXPECT_FALSE(box(name)->isChecked()) << name;
    EXPECT_TRUE(child<QRadioButton>("copiedButton")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("notCopiedButton")->isChecked());
    EXPECT_FALSE(enabled("extensionGroup"));
    EXPECT_FALSE(enabled("scriptFileEdit"));
    EXPECT_FALSE(enabled("scriptBrowseButton"));
    for (const char* name : {"yearEdit", "monthEdit", "dayEdit"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_TRUE(child<QPushButton>("okButton")->isDefault());
}

TEST_F(OptionsDialogTest, ShowsTheValuesLoadedBeforeItWasCreated)
{
    settings.set(Switch::LogFileCreate, true);
    settings.setText(TextField::LogFileName, "/var/tmp/ログ.txt");
    settings.set(Switch::SetDateCheck, true);
    settings.setText(TextField::SetDateY, "2024");
    settings.setText(TextField::SetDateD, "9");
    settings.set(Switch::ExtCheck, true);
    settings.set(Switch::Copied, false);
    // Extension fields count from 0 and their widgets from 1, so field 9 appears in
    // extensionEdit10.
    settings.setText(nimbra::extensionField(9), "bak");
    create();
    EXPECT_TRUE(box("logCheckBox")->isChecked());
    EXPECT_EQ(edit("logFileEdit")->text(), QStringLiteral("/var/tmp/ログ.txt"));
    EXPECT_TRUE(box("dateCheckBox")->isChecked());
    EXPECT_EQ(edit("yearEdit")->text(), QStringLiteral("2024"));
    EXPECT_EQ(edit("dayEdit")->text(), QStringLiteral("9"));
    EXPECT_TRUE(box("extensionCheckBox")->isChecked());
    EXPECT_TRUE(enabled("extensionGroup"));
    EXPECT_TRUE(child<QRadioButton>("notCopiedButton")->isChecked());
    EXPECT_EQ(edit("extensionEdit10")->text(), QStringLiteral("bak"));
    // Showing the values must not have changed any of them.
    EXPECT_FALSE(settings.on(Switch::Copied));
    // The month was left out above, so it must still be empty after the dialog has shown the other
    // values.
    EXPECT_EQ(settings.text(TextField::SetDateM), "");
}

TEST_F(OptionsDialogTest, ScriptModeLoadedOnLocksTheMainAndOptionControls)
{
    // The settings carry over from one pass to the next, and so does the first pass's dialog,
    // which is replaced only when the second pass calls create().
    for (bool createdFirst : {true, false}) {
        SCOPED_TRACE(createdFirst ? "dialog created before loading" : "dialog created after loading");
        // Switches the mode off again after the first pass, so that setting it below is a real
        // change each time.
        settings.set(Switch::ScriptFileLoad, false);
        if (createdFirst)
            create();
        settings.set(Switch::ScriptFileLoad, true);
        if (!createdFirst)
            create();

        EXPECT_EQ(settings.text(TextField::MainLabel), nimbra::texts::text(nimbra::texts::Id::MainLabelScript));
        for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::SubFolder,
                          Control::CreateFolder, Control::CopyCheck, Control::OWCheck, Control::StopButton})
            EXPECT_FALSE(settings.enabled(c)) << static_cast<int>(c);
        EXPECT_TRUE(box("scriptCheckBox")->isChecked());
        EXPECT_TRUE(enabled("scriptFileEdit"));
        EXPECT_TRUE(enabled("scriptBrowseButton"));
        for (const char* name : kParmEOWidgets)
            EXPECT_FALSE(enabled(name)) << name;
    }
}

TEST_F(OptionsDialogTest, UncheckingScriptModeUnlocksEverything)
{
    settings.set(Switch::ScriptFileLoad, true);
    create();
    // Goes through the widget and not settings.set(), so the dialog's own handler has to carry the
    // change to the model.
    box("scriptCheckBox")->click();

    EXPECT_FALSE(settings.on(Switch::ScriptFileLoad));
    EXPECT_EQ(settings.text(TextField::MainLabel), nimbra::texts::text(nimbra::texts::Id::MainLabelFolders));
    // All of them, whatever the switches' own dependency rules would give.
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::SubFolder, Control::CreateFolder,
                      Control::CopyCheck, Control::OWCheck, Control::StopButton})
        EXPECT_TRUE(settings.enabled(c)) << static_cast<int>(c);
    EXPECT_FALSE(enabled("scriptFileEdit"));
    EXPECT_FALSE(enabled("scriptBrowseButton"));
    // This includes extensionGroup, although its check box was never ticked; in a fresh dialog
    // with nothing stored the group is disabled.
    for (const char* name : kParmEOWidgets)
        EXPECT_TRUE(enabled(name)) << name;
}

TEST_F(OptionsDialogTest, EveryControlWritesItsSetting)
{
    create();
    struct SwitchCase {
        const char* box;
        Switch which;
    };
    for (auto [name, which] :
         {SwitchCase{"logCheckBox", Switch::LogFileCreate}, SwitchCase{"logNameCheckBox", Switch::LogFileNameSet},
          SwitchCase{"dateCheckBox", Switch::SetDateCheck}, SwitchCase{"extensionCheckBox", Switch::ExtCheck}}) {
        // These boxes start unchecked, so one click turns the switch on.
        box(name)->click();
        EXPECT_TRUE(settings.on(which)) << name;
    }
    // The model's handlers ran: the date boxes and the frame follow their switches.
    EXPECT_TRUE(settings.enabled(Control::ExtGroup));
    EXPECT_TRUE(enabled("extensionGroup"));
    // The second click on this box turns its switch off again, which must disable the date boxes.
    box("dateCheckBox")->click();
    EXPECT_FALSE(enabled("monthEdit"));

    child<QRadioButton>("notCopiedButton")->click();
    EXPECT_FALSE(settings.on(Switch::Copied));
    child<QRadioButton>("copiedButton")->click();
    EXPECT_TRUE(settings.on(Switch::Copied));

    struct TextCase {
        const char* edit;
        TextField field;
    };
    for (auto [name, field] :
         {TextCase{"scriptFileEdit", TextField::ScriptFileName}, TextCase{"logFileEdit", TextField::LogFileName},
          TextCase{"yearEdit", TextField::SetDateY}, TextCase{"monthEdit", TextField::SetDateM},
          TextCase{"dayEdit", TextField::SetDateD}, TextCase{"extensionEdit1", nimbra::extensionField(0)},
          TextCase{"extensionEdit6", nimbra::extensionField(5)},
          TextCase{"extensionEdit10", nimbra::extensionField(9)}}) {
        // Putting the widget's name into the text makes each value different, so two boxes wired
        // to each other's fields would show: yearEdit must store 表yearEdit and nothing else. The
        // leading character is not ASCII, so the conversion to the model's UTF-8 is checked as
        // well.
        edit(name)->setText(QStringLiteral("表%1").arg(name));
        EXPECT_EQ(settings.text(field), QStringLiteral("表%1").arg(name).toStdString()) << name;
    }
}

TEST_F(OptionsDialogTest, FollowsChangesMadeElsewhere)
{
    create();
    // As a script job line sets them.
    settings.set(Switch::ExtCheck, true);
    settings.set(Switch::Copied, false);
    settings.setText(nimbra::extensionField(4), "tmp");
    settings.set(Switch::LogFileNameSet, true);
    EXPECT_TRUE(box("extensionCheckBox")->isChecked());
    EXPECT_TRUE(enabled("extensionGroup"));
    EXPECT_TRUE(child<QRadioButton>("notCopiedButton")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("copiedButton")->isChecked());
    EXPECT_EQ(edit("extensionEdit5")->text(), QStringLiteral("tmp"));
    EXPECT_TRUE(box("logNameCheckBox")->isChecked());
    // Checks the way back too, since both radio buttons stand for one switch.
    settings.set(Switch::Copied, true);
    EXPECT_TRUE(child<QRadioButton>("copiedButton")->isChecked());
}

TEST_F(OptionsDialogTest, OkCancelAndEscapeOnlyClose)
{
    // The settings live on through the passes, so the click on logCheckBox turns the switch on,
    // then off, then on. The ways of closing are thus tried with both values.
    for (const char* closer : {"cancelButton", "okButton", "Escape"}) {
        SCOPED_TRACE(closer);
        create();
        form->show();
        box("logCheckBox")->click();
        edit("extensionEdit3")->setText(QStringLiteral("log"));
        // Read after the click: this is the changed value, which even Cancel must not take back.
        bool before = settings.on(Switch::LogFileCreate);
        if (QLatin1String(closer) == QLatin1String("Escape")) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent to a line edit and not to the form, as when the user is typing. The line edit
            // leaves Escape unhandled, so the key travels up to the dialog.
            QApplication::sendEvent(edit("extensionEdit3"), &escape);
        } else {
            child<QPushButton>(closer)->click();
        }
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(settings.on(Switch::LogFileCreate), before);
        EXPECT_EQ(settings.text(nimbra::extensionField(2)), "log");
        EXPECT_EQ(box("logCheckBox")->isChecked(), before);
    }
}

TEST_F(OptionsDialogTest, ScriptPickerPutsThePickedPathIntoTheBox)
{
    QTemporaryDir folder;
    QString script = folder.filePath(QStringLiteral("ジョブ.nbs"));
    // The temporary QFile closes at the end of the statement and leaves an empty file to pick.
    QFile(script).open(QIODevice::WriteOnly);
    // The browse button is enabled only in script mode, and a click on a disabled button would
    // open no picker.
    settings.set(Switch::ScriptFileLoad, true);
    settings.setText(TextField::ScriptFileName, "old.nbs");
    create();

    // First a cancelled picker, which must leave the old path in the box.
    pick("scriptBrowseButton", [](QFileDialog& picker) {
        EXPECT_EQ(picker.objectName(), QStringLiteral("scriptPicker"));
        EXPECT_EQ(picker.nameFilters(),
                  QStringList({QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.nbs)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt)"),
                               QStringLiteral("すべて(*)")}));
        EXPECT_EQ(picker.selectedNameFilter(), QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.nbs)"));
        EXPECT_EQ(picker.defaultSuffix(), QStringLiteral("nbs"));
        picker.reject();
    });
    EXPECT_EQ(edit("scriptFileEdit")->text(), QStringLiteral("old.nbs"));

    pick("scriptBrowseButton", [&script](QFileDialog& picker) {
        picker.selectFile(script);
        // QFileDialog makes accept() protected, so it is called through QDialog; being virtual, it
        // still runs the picker's own version.
        static_cast<QDialog&>(picker).accept();  // as the picker's own button does
    });
    EXPECT_EQ(edit("scriptFileEdit")->text(), script);
    EXPECT_EQ(settings.text(TextField::ScriptFileName), script.toStdString());
}

TEST_F(OptionsDialogTest, LogPickerTakesANewNameAndCancelLeavesTheBox)
{
    QTemporaryDir folder;
    // Only a path: the file is never created, because a log picker must also take a name that does
    // not exist yet.
    QString log = folder.filePath(QStringLiteral("copy.log"));
    create();

    pick("logBrowseButton", [&log](QFileDialog& picker) {
        EXPECT_EQ(picker.objectName(), QStringLiteral("logPicker"));
        EXPECT_EQ(picker.acceptMode(), QFileDialog::AcceptSave);
        // Without a default suffix, a name typed without an extension stays as typed.
        EXPECT_TRUE(picker.defaultSuffix().isEmpty());
        picker.selectFile(log);
        static_cast<QDialog&>(picker).accept();  // as the picker's own button does
    });
    EXPECT_EQ(edit("logFileEdit")->text(), log);
    EXPECT_EQ(settings.text(TextField::LogFileName), log.toStdString());

    pick("logBrowseButton", [](QFileDialog& picker) { picker.reject(); });
    EXPECT_EQ(edit("logFileEdit")->text(), log);
}

// Kept versions, going on past failed files and the read-back are reachable, and the
// days are a whole number that only counts with versions on.
TEST_F(OptionsDialogTest, KeptVersionsGoingOnAndReadBackAreSwitchesOfTheirOwn)
{
    create();
    EXPECT_FALSE(box("keepVersionsBox")->isChecked());
    EXPECT_FALSE(box("keepGoingBox")->isChecked());
    EXPECT_FALSE(box("verifyBox")->isChecked());
    EXPECT_FALSE(enabled("versionDaysEdit"));
    box("keepVersionsBox")->click();
    EXPECT_TRUE(settings.on(Switch::KeepVersions));
    EXPECT_TRUE(enabled("versionDaysEdit"));
    QString typed = QStringLiteral("3x0");
    int at = 3;
    // Invalid, and not Intermediate, is what makes a line edit refuse the letter while it is being
    // typed. The validator takes text and cursor position by reference, hence the named variables.
    EXPECT_EQ(edit("versionDaysEdit")->validator()->validate(typed, at), QValidator::Invalid);
    edit("versionDaysEdit")->setText(QStringLiteral("30"));
    EXPECT_EQ(settings.text(TextField::VersionDays), "30");
    box("keepGoingBox")->click();
    EXPECT_TRUE(settings.on(Switch::KeepGoing));
    box("verifyBox")->click();
    EXPECT_TRUE(settings.on(Switch::Verify));
}

// Walks the focus chain, a ring through the window's widgets, from the first check box until it
// comes back there. Only the focus policy decides what is listed, so boxes that are disabled in a
// fresh dialog, such as scriptFileEdit, still count.
TEST_F(OptionsDialogTest, TabOrderRunsFromTopToBottom)
{
    create();
    const QStringList expected = {
        "scriptCheckBox",  "scriptFileEdit",    "scriptBrowseButton", "logCheckBox",     "logNameCheckBox",
        "logFileEdit",     "logBrowseButton",   "dateCheckBox",       "yearEdit",        "monthEdit",
        "dayEdit",         "extensionCheckBox", "copiedButton",       "notCopiedButton", "extensionEdit1",
        "extensionEdit2",  "extensionEdit3",    "extensionEdit4",     "extensionEdit5",  "extensionEdit6",
        "extensionEdit7",  "extensionEdit8",    "extensionEdit9",     "extensionEdit10", "keepVersionsBox",
        "versionDaysEdit", "keepGoingBox",      "verifyBox",          "okButton",        "cancelButton"};
    QStringList order;
    QWidget* first = child("scriptCheckBox");
    QWidget* w = first;
    // The test comes at the end because the walk starts on the widget that also ends it.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    EXPECT_EQ(order, expected);
}

TEST_F(OptionsDialogTest, ModelChangesAfterTheDialogIsGoneAreHarmless)
{
    create();
    // The settings outlive the dialog here. The changes below must not reach its destroyed
    // widgets, so the dialog has to stop listening when it goes.
    form.reset();
    settings.set(Switch::ScriptFileLoad, true);
    settings.setText(TextField::LogFileName, "x");
    EXPECT_TRUE(settings.on(Switch::ScriptFileLoad));
}

}  // namespace
