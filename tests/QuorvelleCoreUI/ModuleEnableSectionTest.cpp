#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"

using namespace qv;

namespace {

/// The module's state as the owner keeps it; the section only reads and calls.
struct Owner {
    bool enabled = false;
    bool keepInDock = true;
    bool refuseStart = false;
    QList<bool> enableCalls;
    QList<bool> dockCalls;

    ModuleEnableControls controls(bool withDock)
    {
        ModuleEnableControls c{QStringLiteral("paint"), [this] { return enabled; },
                               [this](bool on) {
                                   enableCalls.append(on);
                                   enabled = on && !refuseStart;
                               },
                               std::nullopt};
        if (withDock)
            c.keepInDock = ModuleEnableControls::KeepInDock{[this] { return keepInDock; },
                                                            [this](bool on) {
                                                                dockCalls.append(on);
                                                                keepInDock = on;
                                                            }};
        return c;
    }
};

class ModuleEnableSectionTest : public ::testing::Test {
protected:
    void SetUp() override { L::setPreferredLanguage(QStringLiteral("en")); }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }
    Owner owner;
};

}  // namespace

TEST_F(ModuleEnableSectionTest, WithoutControlsShowsNothing)
{
    QWidget pane;
    auto* section = new ModuleEnableSection(std::nullopt, &pane);
    pane.show();
    EXPECT_FALSE(section->isVisible());
    EXPECT_TRUE(section->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(section->enabledSwitch(), nullptr);
}

TEST_F(ModuleEnableSectionTest, BuiltInModuleHasOneSwitchAndNoNote)
{
    ModuleEnableSection section(owner.controls(false));
    EXPECT_EQ(section.findChildren<QCheckBox*>().size(), 1);
    EXPECT_TRUE(section.findChildren<QLabel*>().isEmpty());
    auto* enabled = section.findChild<QCheckBox*>(QStringLiteral("prefs.general.moduleEnabled.paint"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->text(), L::string(QStringLiteral("prefs.general.moduleEnabled")));
    EXPECT_EQ(enabled->accessibleName(), enabled->text());
    EXPECT_FALSE(enabled->isChecked());

    enabled->click();
    EXPECT_EQ(owner.enableCalls, QList<bool>{true});
    EXPECT_TRUE(enabled->isChecked());

    // A module that fails to start stays off: the switch shows what the owner says, not what was clicked.
    owner.enabled = false;
    owner.refuseStart = true;
    section.refresh();
    enabled->click();
    EXPECT_EQ(owner.enableCalls, (QList<bool>{true, true}));
    EXPECT_FALSE(enabled->isChecked());
}

TEST_F(ModuleEnableSectionTest, KeepInDockFollowsTheModuleSwitch)
{
    ModuleEnableSection section(owner.controls(true));
    auto* enabled = section.findChild<QCheckBox*>(QStringLiteral("prefs.general.moduleEnabled.paint"));
    auto* dock = section.findChild<QCheckBox*>(QStringLiteral("prefs.module.keepInDock.paint"));
    auto* note = section.findChild<QLabel*>(QStringLiteral("prefs.module.keepInDock.note.paint"));
    ASSERT_TRUE(enabled && dock && note);
    EXPECT_EQ(dock->text(), QStringLiteral("Keep in Dock"));
    EXPECT_EQ(dock->accessibleName(), dock->text());
    EXPECT_EQ(note->text(), L::string(QStringLiteral("prefs.module.keepInDock.note")));
    EXPECT_FALSE(note->accessibleName().isEmpty());
    EXPECT_TRUE(note->wordWrap());

    // Off: the dock switch is disabled but still shows its state.
    EXPECT_FALSE(dock->isEnabled());
    EXPECT_TRUE(dock->isChecked());

    enabled->click();
    EXPECT_TRUE(dock->isEnabled());
    dock->click();
    EXPECT_EQ(owner.dockCalls, QList<bool>{false});
    EXPECT_FALSE(dock->isChecked());

    // The owner's state changed elsewhere: shown again on the next refresh, without calling back.
    owner.keepInDock = true;
    owner.enabled = false;
    section.refresh();
    EXPECT_TRUE(dock->isChecked());
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(dock->isEnabled());
    EXPECT_EQ(owner.enableCalls, QList<bool>{true});
    EXPECT_EQ(owner.dockCalls, QList<bool>{false});
}
