// The agent's tray menu as a user meets it: the built agent with the explorer and the window switcher on, its icon
// in a notification area of the session, clicked through XTest, and the menu that opens read through the
// accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "TrayJourney.h"

namespace qv::agent::statusmenujourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class StatusMenuJourney : public qv::test::TrayJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("explorer"), QStringLiteral("switcher")});
    }

    /// The colours drawn where an entry's check box goes: a strip at its leading edge, inside its margins.
    QSet<quint32> markColumn(const Accessible& entry)
    {
        const QRect place = entry.extents();
        const QList<quint32> colours =
            journey->display().pixels(QRect(place.left() + 2, place.top() + 3, 14, place.height() - 6));
        return QSet<quint32>(colours.begin(), colours.end());
    }

    /// The agent's top-level X window placed at `place` (a popup menu has no window-manager frame); 0 when none.
    quint32 windowAt(const QRect& place) const
    {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        if (!tree.waitForFinished(5000))
            return 0;
        const QRegularExpression line(
            QStringLiteral(R"((0x[0-9a-f]+) .*\("quorvelle" "[^"]*"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"));
        for (const QString& text : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
            const auto match = line.match(text);
            if (match.hasMatch()
                && QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt())
                       == place)
                return match.captured(1).toUInt(nullptr, 16);
        }
        return 0;
    }
};

// The "Open …" entries are commands: no check box beside them. The switcher's own entry is a switch and keeps
// its box.
TEST_F(StatusMenuJourney, openEntriesShowNoCheckBoxAndSwitchesKeepTheirs)
{
    ASSERT_TRUE(startTray()) << "trayer is installed by scripts/deps";
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const QRect icon = waitForIcon();
    ASSERT_FALSE(icon.isEmpty());

    // A left click on the icon opens its menu.
    const QString openExplorer = L::text("menu.open").arg(L::text("module.explorer.name"));
    const Accessible menu = openMenu(icon, [&](const Accessible& o) { return o.name() == openExplorer; });
    ASSERT_FALSE(menu.isNull());
    const Accessible open = menu.find([&](const Accessible& o) { return o.name() == openExplorer; });
    const Accessible preferences =
        menu.find([](const Accessible& o) { return o.name().startsWith(L::text("menu.preferences")); });
    const Accessible toggle =
        menu.find([](const Accessible& o) { return o.name() == L::text("switcher.pane.applicationsHotkey"); });
    ASSERT_FALSE(open.isNull() || preferences.isNull() || toggle.isNull()) << menu.describe().toStdString();

    // Qt's bridge tells no check box of an entry that is not ticked: the drawing does. The switch draws its box,
    // the plain Preferences entry nothing; the menu's repaints wake the wait until it is drawn.
    const quint32 drawn = windowAt(menu.extents());
    ASSERT_NE(drawn, 0u) << journey->describe();
    journey->display().watch(drawn);
    ASSERT_TRUE(journey->waitFor([&] { return markColumn(toggle).size() > 1; }))
        << "the switcher's switch shows no check box";
    ASSERT_EQ(markColumn(preferences).size(), 1) << "a plain entry draws something where a box would go";
    EXPECT_EQ(markColumn(open).size(), 1) << "the open entry shows a check box";
    EXPECT_FALSE(open.has(AccessibleState::checked));

    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::agent::statusmenujourney
