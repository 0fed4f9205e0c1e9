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

class OptionsDialogTest : public ::testing::Test {
protected:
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
    void create() { form = std::make_unique<OptionsDialog>(settings, nullptr); }

    // Runs the picker opened by clicking the button, with what the user does in it.
    void pick(const char* button, const std::function<void(QFileDialog&)>& user)
    {
        QTimer::singleShot(0, [&user] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            user(*picker);
            if (picker->isVisible()) {
                ADD_FAILURE() << "the picker stayed open";
                picker->reject();
            }
        });
        child<QPushButton>(button)->click();
    }

    TempXdgHome home;
    CopySettings settings;
    std::unique_ptr<OptionsDialog> form;
};

const char* const kParmEOWidgets[] = {"LogCheckBox",       "LogNameCheckBox", "LogPathEdit", "LogSanshoBitBtn",
                                      "CheckDateCheckBox", "DateEditY",       "DateEditM",   "DateEditD",
                                      "ExtCheckBox",       "GroupBox1"};

TEST_F(OptionsDialogTest, WithNothingStoredShowsTheDesignStates)
{
    create();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("オプション設定"));
    EXPECT_EQ(form->size(), QSize(344, 389));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    for (const char* name : {"ScriptCheckBox", "LogCheckBox", "LogNameCheckBox", "CheckDateCheckBox", "ExtCheckBox"})
        EXPECT_FALSE(box(name)->isChecked()) << name;
    EXPECT_TRUE(child<QRadioButton>("CopiedRadioButton")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("NotcopyRadioButton")->isChecked());
    EXPECT_FALSE(enabled("GroupBox1"));
    EXPECT_FALSE(enabled("ScriptFileNameEdit"));
    EXPECT_FALSE(enabled("SanshoBitBtn"));
    for (const char* name : {"DateEditY", "DateEditM", "DateEditD"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_TRUE(child<QPushButton>("OkBitBtn")->isDefault());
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
    settings.setText(nimbra::extensionField(9), "bak");
    create();
    EXPECT_TRUE(box("LogCheckBox")->isChecked());
    EXPECT_EQ(edit("LogPathEdit")->text(), QStringLiteral("/var/tmp/ログ.txt"));
    EXPECT_TRUE(box("CheckDateCheckBox")->isChecked());
    EXPECT_EQ(edit("DateEditY")->text(), QStringLiteral("2024"));
    EXPECT_EQ(edit("DateEditD")->text(), QStringLiteral("9"));
    EXPECT_TRUE(box("ExtCheckBox")->isChecked());
    EXPECT_TRUE(enabled("GroupBox1"));
    EXPECT_TRUE(child<QRadioButton>("NotcopyRadioButton")->isChecked());
    EXPECT_EQ(edit("ExtEdit10")->text(), QStringLiteral("bak"));
    // Showing the values must not have changed any of them.
    EXPECT_FALSE(settings.on(Switch::Copied));
    EXPECT_EQ(settings.text(TextField::SetDateM), "");
}

TEST_F(OptionsDialogTest, ScriptModeLoadedOnLocksTheMainAndOptionControls)
{
    for (bool createdFirst : {true, false}) {
        SCOPED_TRACE(createdFirst ? "dialog created before loading" : "dialog created after loading");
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
        EXPECT_TRUE(box("ScriptCheckBox")->isChecked());
        EXPECT_TRUE(enabled("ScriptFileNameEdit"));
        EXPECT_TRUE(enabled("SanshoBitBtn"));
        for (const char* name : kParmEOWidgets)
            EXPECT_FALSE(enabled(name)) << name;
    }
}

TEST_F(OptionsDialogTest, UncheckingScriptModeUnlocksEverything)
{
    settings.set(Switch::ScriptFileLoad, true);
    create();
    box("ScriptCheckBox")->click();

    EXPECT_FALSE(settings.on(Switch::ScriptFileLoad));
    EXPECT_EQ(settings.text(TextField::MainLabel), nimbra::texts::text(nimbra::texts::Id::MainLabelFolders));
    // All of them, whatever the switches' own dependency rules would give.
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::SubFolder, Control::CreateFolder,
                      Control::CopyCheck, Control::OWCheck, Control::StopButton})
        EXPECT_TRUE(settings.enabled(c)) << static_cast<int>(c);
    EXPECT_FALSE(enabled("ScriptFileNameEdit"));
    EXPECT_FALSE(enabled("SanshoBitBtn"));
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
         {SwitchCase{"LogCheckBox", Switch::LogFileCreate}, SwitchCase{"LogNameCheckBox", Switch::LogFileNameSet},
          SwitchCase{"CheckDateCheckBox", Switch::SetDateCheck}, SwitchCase{"ExtCheckBox", Switch::ExtCheck}}) {
        box(name)->click();
        EXPECT_TRUE(settings.on(which)) << name;
    }
    // The model's handlers ran: the date boxes and the frame follow their switches.
    EXPECT_TRUE(settings.enabled(Control::ExtGroup));
    EXPECT_TRUE(enabled("GroupBox1"));
    box("CheckDateCheckBox")->click();
    EXPECT_FALSE(enabled("DateEditM"));

    child<QRadioButton>("NotcopyRadioButton")->click();
    EXPECT_FALSE(settings.on(Switch::Copied));
    child<QRadioButton>("CopiedRadioButton")->click();
    EXPECT_TRUE(settings.on(Switch::Copied));

    struct TextCase {
        const char* edit;
        TextField field;
    };
    for (auto [name, field] :
         {TextCase{"ScriptFileNameEdit", TextField::ScriptFileName}, TextCase{"LogPathEdit", TextField::LogFileName},
          TextCase{"DateEditY", TextField::SetDateY}, TextCase{"DateEditM", TextField::SetDateM},
          TextCase{"DateEditD", TextField::SetDateD}, TextCase{"ExtEdit01", nimbra::extensionField(0)},
          TextCase{"ExtEdit06", nimbra::extensionField(5)}, TextCase{"ExtEdit10", nimbra::extensionField(9)}}) {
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
    EXPECT_TRUE(box("ExtCheckBox")->isChecked());
    EXPECT_TRUE(enabled("GroupBox1"));
    EXPECT_TRUE(child<QRadioButton>("NotcopyRadioButton")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("CopiedRadioButton")->isChecked());
    EXPECT_EQ(edit("ExtEdit05")->text(), QStringLiteral("tmp"));
    EXPECT_TRUE(box("LogNameCheckBox")->isChecked());
    settings.set(Switch::Copied, true);
    EXPECT_TRUE(child<QRadioButton>("CopiedRadioButton")->isChecked());
}

TEST_F(OptionsDialogTest, OkCancelAndEscapeOnlyClose)
{
    for (const char* closer : {"CancelBitBtn", "OkBitBtn", "Escape"}) {
        SCOPED_TRACE(closer);
        create();
        form->show();
        box("LogCheckBox")->click();
        edit("ExtEdit03")->setText(QStringLiteral("log"));
        bool before = settings.on(Switch::LogFileCreate);
        if (QLatin1String(closer) == QLatin1String("Escape")) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(edit("ExtEdit03"), &escape);
        } else {
            child<QPushButton>(closer)->click();
        }
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(settings.on(Switch::LogFileCreate), before);
        EXPECT_EQ(settings.text(nimbra::extensionField(2)), "log");
        EXPECT_EQ(box("LogCheckBox")->isChecked(), before);
    }
}

TEST_F(OptionsDialogTest, ScriptPickerPutsThePickedPathIntoTheBox)
{
    QTemporaryDir folder;
    QString script = folder.filePath(QStringLiteral("ジョブ.nbs"));
    QFile(script).open(QIODevice::WriteOnly);
    settings.set(Switch::ScriptFileLoad, true);
    settings.setText(TextField::ScriptFileName, "old.nbs");
    create();

    pick("SanshoBitBtn", [](QFileDialog& picker) {
        EXPECT_EQ(picker.objectName(), QStringLiteral("OpenDialog1"));
        EXPECT_EQ(picker.nameFilters(),
                  QStringList({QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.nbs)"), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt)"),
                               QStringLiteral("すべて(*)")}));
        EXPECT_EQ(picker.selectedNameFilter(), QStringLiteral("ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.nbs)"));
        EXPECT_EQ(picker.defaultSuffix(), QStringLiteral("nbs"));
        picker.reject();
    });
    EXPECT_EQ(edit("ScriptFileNameEdit")->text(), QStringLiteral("old.nbs"));

    pick("SanshoBitBtn", [&script](QFileDialog& picker) {
        picker.selectFile(script);
        static_cast<QDialog&>(picker).accept();  // as the picker's own button does
    });
    EXPECT_EQ(edit("ScriptFileNameEdit")->text(), script);
    EXPECT_EQ(settings.text(TextField::ScriptFileName), script.toStdString());
}

TEST_F(OptionsDialogTest, LogPickerTakesANewNameAndCancelLeavesTheBox)
{
    QTemporaryDir folder;
    QString log = folder.filePath(QStringLiteral("copy.log"));
    create();

    pick("LogSanshoBitBtn", [&log](QFileDialog& picker) {
        EXPECT_EQ(picker.objectName(), QStringLiteral("SaveDialog1"));
        EXPECT_EQ(picker.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(picker.defaultSuffix().isEmpty());
        picker.selectFile(log);
        static_cast<QDialog&>(picker).accept();  // as the picker's own button does
    });
    EXPECT_EQ(edit("LogPathEdit")->text(), log);
    EXPECT_EQ(settings.text(TextField::LogFileName), log.toStdString());

    pick("LogSanshoBitBtn", [](QFileDialog& picker) { picker.reject(); });
    EXPECT_EQ(edit("LogPathEdit")->text(), log);
}

// Kept versions and going on past failed files are reachable, and the days are a
// whole number that only counts with versions on.
TEST_F(OptionsDialogTest, KeptVersionsAndGoingOnAreSwitchesOfTheirOwn)
{
    create();
    EXPECT_FALSE(box("keepVersionsBox")->isChecked());
    EXPECT_FALSE(box("keepGoingBox")->isChecked());
    EXPECT_FALSE(enabled("versionDaysEdit"));
    box("keepVersionsBox")->click();
    EXPECT_TRUE(settings.on(Switch::KeepVersions));
    EXPECT_TRUE(enabled("versionDaysEdit"));
    QString typed = QStringLiteral("3x0");
    int at = 3;
    EXPECT_EQ(edit("versionDaysEdit")->validator()->validate(typed, at), QValidator::Invalid);
    edit("versionDaysEdit")->setText(QStringLiteral("30"));
    EXPECT_EQ(settings.text(TextField::VersionDays), "30");
    box("keepGoingBox")->click();
    EXPECT_TRUE(settings.on(Switch::KeepGoing));
}

TEST_F(OptionsDialogTest, TabOrderRunsFromTopToBottom)
{
    create();
    const QStringList expected = {
        "ScriptCheckBox",    "ScriptFileNameEdit", "SanshoBitBtn", "LogCheckBox", "LogNameCheckBox", "LogPathEdit",
        "LogSanshoBitBtn",   "CheckDateCheckBox",  "DateEditY",    "DateEditM",   "DateEditD",       "ExtCheckBox",
        "CopiedRadioButton", "NotcopyRadioButton", "ExtEdit01",    "ExtEdit02",   "ExtEdit03",       "ExtEdit04",
        "ExtEdit05",         "ExtEdit06",          "ExtEdit07",    "ExtEdit08",   "ExtEdit09",       "ExtEdit10",
        "keepVersionsBox",   "versionDaysEdit",    "keepGoingBox", "OkBitBtn",    "CancelBitBtn"};
    QStringList order;
    QWidget* first = child("ScriptCheckBox");
    QWidget* w = first;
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
    form.reset();
    settings.set(Switch::ScriptFileLoad, true);
    settings.setText(TextField::LogFileName, "x");
    EXPECT_TRUE(settings.on(Switch::ScriptFileLoad));
}

}  // namespace
