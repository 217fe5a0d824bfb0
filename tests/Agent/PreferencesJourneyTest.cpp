// The agent's settings window as a user meets it: the version it names, and the window snapping page's layout
// editor under the mouse wheel. The built agent, the pointer through XTest, the widgets read through the
// accessibility bus.
#include <gtest/gtest.h>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QvTestPaths.h"

namespace qv::agent::preferencesjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class PreferencesJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("snap")});
    }

    /// The row of a module in the sidebar clicked once it can be; false after a failure.
    bool choose(const Accessible& window, const char* nameKey)
    {
        const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text(nameKey));
        if (row.isNull() || !journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) {
            ADD_FAILURE() << journey->describe();
            return false;
        }
        journey->display().click(row.center());
        return true;
    }
};

// The sidebar names the suite's version, the one the build gives every program.
TEST_F(PreferencesJourney, theSidebarNamesTheSuitesVersion)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const QString format = L::text("prefs.about.version");
    const QString prefix = format.section(QStringLiteral("%1"), 0, 0);
    const Accessible version = journey->waitFor(sidebar(window), [&](const Accessible& o) {
        return o.role() == QStringLiteral("label") && o.name().startsWith(prefix);
    });
    ASSERT_FALSE(version.isNull()) << journey->describe();
    EXPECT_EQ(version.name(), format.arg(appVersion));
    EXPECT_TRUE(journey->isRunning());
}

// In the snapping page's layout editor, the wheel turned over the rows box, which the user never clicked, changes
// no value; over the columns box the user clicked into, it steps the columns.
TEST_F(PreferencesJourney, theLayoutEditorTakesTheWheelOnlyInTheFocusedBox)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(choose(window, "module.snap.name"));
    // The button lies below the window's edge: the page is scrolled to it.
    const Accessible create = scrollIntoView(window, QStringLiteral("push button"), L::text("snap.prefs.layouts.new"));
    ASSERT_FALSE(create.isNull()) << journey->describe();
    journey->display().click(create.center());
    const Accessible editor = journey->waitForWindow(L::text("snap.editor.title"));
    ASSERT_FALSE(editor.isNull()) << journey->describe();

    const auto box = [&](const char* key) {
        const QString prefix = L::text(key).section(QStringLiteral("%1"), 0, 0);
        return journey->waitFor(editor, [prefix](const Accessible& o) {
            return o.role() == QStringLiteral("spin box") && o.name().startsWith(prefix);
        });
    };
    const Accessible columns = box("snap.editor.columns");
    const Accessible rows = box("snap.editor.rows");
    ASSERT_FALSE(columns.isNull()) << journey->describe();
    ASSERT_FALSE(rows.isNull()) << journey->describe();
    const std::optional<double> columnsBefore = columns.value();
    const std::optional<double> rowsBefore = rows.value();
    ASSERT_TRUE(columnsBefore && rowsBefore) << journey->describe();

    // The focus into the columns box, by a click on its text.
    const QRect columnsPlace = columns.extents();
    journey->display().click(QPoint(columnsPlace.left() + columnsPlace.width() / 4, columnsPlace.center().y()));
    ASSERT_TRUE(journey->waitFor([&] { return columns.has(AccessibleState::focused); })) << journey->describe();
    ASSERT_FALSE(rows.has(AccessibleState::focused));
    ASSERT_EQ(columns.value(), columnsBefore);

    // One notch away from the user over the rows box, then one over the columns box: the second one's step shows
    // that both have been handled.
    const QRect rowsPlace = rows.extents();
    const QPoint overRows(rowsPlace.left() + rowsPlace.width() / 4, rowsPlace.center().y());
    journey->display().moveTo(overRows);
    journey->display().click(overRows, 4);
    const QPoint overColumns(columnsPlace.left() + columnsPlace.width() / 4, columnsPlace.center().y());
    journey->display().moveTo(overColumns);
    journey->display().click(overColumns, 4);
    ASSERT_TRUE(journey->waitFor([&] { return columns.value() != columnsBefore; })) << journey->describe();
    EXPECT_EQ(columns.value(), *columnsBefore + 1);
    EXPECT_EQ(rows.value(), rowsBefore) << "the wheel changed the rows box it only passed over";
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::agent::preferencesjourney
