// The agent's tray menu as a user meets it: the built agent with the explorer and the window switcher on, its icon
// in a notification area of the session, clicked through XTest, and the menu that opens read through the
// accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::statusmenujourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class StatusMenuJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("explorer"), QStringLiteral("switcher")});
    }
    void TearDown() override
    {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.kill();
            m_tray.waitForFinished(5000);
        }
    }

    /// A notification area, shrunk to the icons it holds, on the top edge.
    bool startTray()
    {
        m_tray.setProcessEnvironment(journey->environment());
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                      QStringLiteral("request"), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                      QStringLiteral("--height"), QStringLiteral("28")});
        return m_tray.waitForStarted(5000);
    }

    /// The agent's icon in the area, in screen pixels, once the area holds it; empty before.
    QRect iconPlace()
    {
        for (const quint32 window : journey->display().managedWindows(m_tray.processId())) {
            QProcess tree;
            tree.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)});
            if (!tree.waitForFinished(5000))
                continue;
            // An embedded window's line: its class, its size and place in its parent, then its place on the screen.
            static const QRegularExpression icon(
                QStringLiteral(R"(\("quorvelle" "[^"]*"\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))"));
            const auto match = icon.match(QString::fromUtf8(tree.readAllStandardOutput()));
            if (match.hasMatch())
                return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                             match.captured(2).toInt());
        }
        return {};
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

    /// Records the objects that send accessibility events from now on: a popup menu is no child of the
    /// application there, and is found through the events it sends when it shows.
    void recordEvents()
    {
        QObject::connect(&journey->accessibility(), &qv::test::AccessibilityBus::event, &m_recorder,
                         [this](const QString&, const QString& path) {
                             if (!m_eventPaths.contains(path))
                                 m_eventPaths.append(path);
                         });
    }
    /// The popup menu that showed last among the objects recorded, or null.
    Accessible shownMenu() const
    {
        for (auto path = m_eventPaths.crbegin(); path != m_eventPaths.crend(); ++path) {
            Accessible object(journey->accessibility().connection(), journey->application().service(), *path);
            for (int depth = 0; object && depth < 4; ++depth, object = object.parent())
                if (object.role() == QStringLiteral("popup menu") && object.has(AccessibleState::showing))
                    return object;
        }
        return {};
    }

    QProcess m_tray;
    QStringList m_eventPaths;
    /// Ends the recording before the list goes: the journey, which outlives both, still sends events as it ends.
    QObject m_recorder;
};

// The "Open …" entries are commands: no check box beside them. The switcher's own entry is a switch and keeps
// its box.
TEST_F(StatusMenuJourney, openEntriesShowNoCheckBoxAndSwitchesKeepTheirs)
{
    ASSERT_TRUE(startTray()) << "trayer is installed by scripts/deps";
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    // The icon in the area; the area's window changes as it takes the icon in, which wakes the wait.
    for (const quint32 window : journey->display().managedWindows(m_tray.processId()))
        journey->display().watch(window);
    QRect icon;
    ASSERT_TRUE(journey->waitFor([&] {
        icon = iconPlace();
        return !icon.isEmpty();
    })) << journey->describe();

    // A left click on the icon opens its menu.
    recordEvents();
    journey->display().click(icon.center());
    const QString openExplorer = L::text("menu.open").arg(L::text("module.explorer.name"));
    Accessible menu;
    ASSERT_TRUE(journey->waitFor([&] {
        menu = shownMenu();
        return !menu.isNull() && !menu.find([&](const Accessible& o) { return o.name() == openExplorer; }).isNull();
    })) << journey->describe();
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
