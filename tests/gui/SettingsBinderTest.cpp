/*
 * Checks how a binder carries values between widgets and where they are kept, through a getter and
 * setter pair or a settings model. In the first test nothing moves until loadAll or storeAll is
 * called; in the second a change in the model reaches the widget by itself. The last test destroys
 * a bound widget and then drives the binder from both sides.
 */
#include "core/common/CopySettings.h"
#include "gui/SettingsBinder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using nimbra::CopySettings;
using nimbra::History;
using nimbra::Switch;
using nimbra::TextField;
using nimbra::gui::SettingsBinder;

namespace {

TEST(SettingsBinderTest, AValueKeptOutsideTheModelMovesOnlyOnLoadAndStore)
{
    // Owns the group and its buttons. Being declared before the binder, it is destroyed after it.
    QWidget window;
    auto* choices = new QButtonGroup(&window);
    for (int id = 0; id < 3; ++id)
        choices->addButton(new QRadioButton(&window), id);
    int stored = 2;
    std::vector<int> written;
    SettingsBinder binder;
    binder.bind(
        choices, [&stored] { return stored; }, [&written](int id) { written.push_back(id); });

    binder.loadAll();
    EXPECT_EQ(choices->checkedId(), 2);
    choices->button(1)->click();
    EXPECT_TRUE(written.empty()) << "a click alone writes nothing";
    binder.storeAll();
    // The single entry also shows that loadAll, which checked button 2, did not call the setter.
    EXPECT_EQ(written, std::vector<int>{1});

    stored = 7;  // no button has this id: the choice stays as it is
    binder.loadAll();
    EXPECT_EQ(choices->checkedId(), 1);
}

TEST(SettingsBinderTest, RefillingAHistoryKeepsTheTypedTextInTheBoxAndTheModel)
{
    CopySettings settings;
    QComboBox box;
    box.setEditable(true);
    SettingsBinder binder(settings);
    binder.bind(&box, TextField::SourceFolder);
    binder.bindHistory(&box, History::Source);

    box.setEditText(QStringLiteral("/typed/"));
    // No loadAll follows: setting the history alone must refill the list.
    settings.setHistory(History::Source, {"/a/", "/b/"});
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentText(), QStringLiteral("/typed/"));
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/typed/");
}

TEST(SettingsBinderTest, AWidgetGoneBeforeTheBinderIsLeftAlone)
{
    CopySettings settings;
    SettingsBinder binder(settings);
    auto box = std::make_unique<QCheckBox>();
    binder.bind(box.get(), Switch::LogFileCreate);
    binder.bindEnabled(box.get(), nimbra::Control::LogCheck);
    // Both bindings on the box are still registered when it is destroyed.
    box.reset();

    settings.set(Switch::LogFileCreate, true);
    settings.setEnabled(nimbra::Control::LogCheck, false);
    binder.loadAll();
    binder.storeAll();
    EXPECT_TRUE(settings.on(Switch::LogFileCreate));
}

}  // namespace
