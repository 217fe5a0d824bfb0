// The explorer's page of the running agent's settings window, driven as a user drives it: the built agent with the
// explorer module on, its page scrolled with the wheel through XTest, its switches acted on through the
// accessibility bus as an assistive tool acts, and what it stored read back from the suite domain.
#include <gtest/gtest.h>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QvTestPaths.h"

namespace qv::satellites::journey {

using explorer::ExplorerSettings;
using qv::test::Accessible;
using qv::test::AccessibleState;

class PreferencesPaneJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        // With the explorer module on, so that its page can be chosen.
        prepareJourney({QStringLiteral("explorer")});
    }

    /// The agent started, its settings window brought forward and the explorer's page chosen in the sidebar.
    Accessible openExplorerPage()
    {
        const Accessible window = startAgent(QV_AGENT_PATH);
        if (window.isNull())
            return {};
        const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text("module.explorer.name"));
        if (row.isNull() || !journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) {
            ADD_FAILURE() << journey->describe();
            return {};
        }
        journey->display().click(row.center());
        if (journey->waitFor(window, kCheckBox, L::text("explorer.pane.showsTooltips")).isNull()) {
            ADD_FAILURE() << journey->describe();
            return {};
        }
        return window;
    }

    /// The explorer's settings record as stored, byte for byte; empty when none is.
    QByteArray storedRecord() const { return settings->store().data(ExplorerSettings::key()).value_or(QByteArray()); }
    ExplorerSettings stored() const { return settings->load(ExplorerSettings::key(), ExplorerSettings::defaults()); }
};

// One notch of the wheel over the command-surface dropdown, which the user never clicked: the page moves up under
// the pointer, and the command surface is still the command bar, nothing stored.
TEST_F(PreferencesPaneJourney, theWheelOverADropdownScrollsThePageAndChangesNoSetting)
{
    const Accessible window = openExplorerPage();
    ASSERT_FALSE(window.isNull());
    // Qt's bridge names a combo box by the item it shows; the column that holds it bears the control's name.
    const Accessible column =
        journey->waitFor(window, QStringLiteral("filler"), L::text("explorer.pane.commandSurface"));
    const Accessible surface =
        column.find([](const Accessible& object) { return object.role() == QStringLiteral("combo box"); });
    ASSERT_FALSE(surface.isNull()) << journey->describe();
    const QString commandBar = L::text("explorer.pane.commandSurface.commandBar");
    ASSERT_EQ(surface.name(), commandBar);
    ASSERT_FALSE(surface.has(AccessibleState::focused));
    const QRect before = surface.extents();
    ASSERT_FALSE(before.isEmpty()) << journey->describe();
    const QByteArray record = storedRecord();
    ASSERT_EQ(stored().commandSurface, explorer::CommandSurface::commandBar);

    journey->display().moveTo(before.center());
    journey->display().click(before.center(), 5);  // the wheel turned one notch towards the user
    const auto moved = [&] {
        const QRect now = surface.extents();
        return !now.isEmpty() && now.top() < before.top();
    };
    ASSERT_TRUE(journey->waitFor([&] { return moved() || storedRecord() != record; })) << journey->describe();
    EXPECT_EQ(storedRecord(), record) << "the wheel changed a setting";
    EXPECT_EQ(stored().commandSurface, explorer::CommandSurface::commandBar);
    EXPECT_TRUE(moved()) << "the page did not scroll";
    EXPECT_EQ(surface.name(), commandBar);
    // The page shows the command bar still: the ribbon's own switch is not there.
    EXPECT_TRUE(window.find(kCheckBox, L::text("explorer.pane.ribbonCollapsed")).isNull());
    EXPECT_TRUE(journey->isRunning());
}

// An assistive tool toggles the tooltips switch with the switch's own action (no click, no key): the setting is
// stored off, and the page shows it off.
TEST_F(PreferencesPaneJourney, aSwitchToggledThroughItsAccessibilityActionIsStored)
{
    const Accessible window = openExplorerPage();
    ASSERT_FALSE(window.isNull());
    const QString name = L::text("explorer.pane.showsTooltips");
    const Accessible tooltips = journey->waitFor(window, kCheckBox, name);
    ASSERT_FALSE(tooltips.isNull()) << journey->describe();
    ASSERT_TRUE(tooltips.has(AccessibleState::checked));
    ASSERT_TRUE(stored().showsTooltips);
    ASSERT_TRUE(tooltips.actions().contains(QStringLiteral("Toggle"))) << tooltips.actions().join(u',').toStdString();

    ASSERT_TRUE(tooltips.doAction(QStringLiteral("Toggle")));
    ASSERT_TRUE(journey->waitFor([&] { return !stored().showsTooltips; })) << journey->describe();
    // The page is built again from what was stored: its switch reads off.
    const Accessible shown = journey->waitFor(window, [&](const Accessible& object) {
        return object.role() == kCheckBox && object.name() == name && !object.has(AccessibleState::checked);
    });
    EXPECT_FALSE(shown.isNull()) << journey->describe();
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::satellites::journey
