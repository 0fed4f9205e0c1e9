/*
 * Checks when changed settings notify their subscribers, and how switches decide which controls
 * are enabled and which settings take effect. The first test walks one object through dependent
 * switches, so each step relies on the state left by the one before. The second locks the main
 * controls by script mode and unlocks them again.
 */
#include "core/common/CopySettings.h"

#include <gtest/gtest.h>

namespace nimbra::test {
namespace {

TEST(CopySettingsTest, HandlersRunOnChangesOnly)
{
    CopySettings s;
    int notified = 0;
    s.subscribe([&](const SettingsChange&) { ++notified; });
    // This relies on NewFileCopy being off in a new CopySettings.
    s.set(Switch::NewFileCopy, false);  // same state: nothing
    EXPECT_EQ(notified, 0);
    s.set(Switch::CreateSubDir, true);
    s.set(Switch::NewFileCopy, true);
    EXPECT_FALSE(s.enabled(Control::CreateFolder));  // SubDirCopy still off
    EXPECT_FALSE(s.createSubDirInEffect());
    s.set(Switch::SubDirCopy, true);
    EXPECT_TRUE(s.createSubDirInEffect());
    s.set(Switch::SubDirCopy, false);
    EXPECT_TRUE(s.on(Switch::CreateSubDir));  // checked state kept while unavailable
    EXPECT_FALSE(s.createSubDirInEffect());

    s.set(Switch::CopyCheck, true);
    EXPECT_TRUE(s.enabled(Control::OWCheck));
    s.set(Switch::CopyCheck, false);
    EXPECT_FALSE(s.enabled(Control::OWCheck));
}

TEST(CopySettingsTest, ScriptModeLocksAndUnlocksTheMainControls)
{
    CopySettings s;
    s.set(Switch::NewFileCopy, true);
    s.updateOptionControls();
    s.set(Switch::ScriptFileLoad, true);
    EXPECT_EQ(s.text(TextField::MainLabel), "ｽｸﾘﾌﾟﾄが設定されています。");
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::CreateFolder,
                      Control::StopButton, Control::MainPanel, Control::LogCheck, Control::ExtGroup})
        EXPECT_FALSE(s.enabled(c));
    // The script's own control goes the opposite way to the main ones: enabled in script mode,
    // disabled after it.
    EXPECT_TRUE(s.enabled(Control::ScriptFile));
    s.set(Switch::ScriptFileLoad, false);
    EXPECT_EQ(s.text(TextField::MainLabel), "ｺﾋﾟｰしたいﾌｫﾙﾀﾞを指定してください。");
    // Unlocking enables everything, whatever the dependent rules would give.
    EXPECT_TRUE(s.enabled(Control::CreateFolder));
    // CopyCheck was not switched on in this test, yet OWCheck comes back enabled.
    EXPECT_TRUE(s.enabled(Control::OWCheck));
    EXPECT_TRUE(s.enabled(Control::StopButton));
    EXPECT_FALSE(s.enabled(Control::ScriptFile));
}

}  // namespace
}  // namespace nimbra::test
