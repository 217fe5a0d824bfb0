#pragma once

// An agent journey with a notification area in the session: the agent's icon found in it, clicked through XTest,
// and the menu that opens read through the accessibility bus.

#include <functional>

#include <QObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>

#include "Common/AgentJourney.h"

namespace qv::test {

class TrayJourney : public AgentJourney {
protected:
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

    /// The icon's place once the area took it in; empty, with the failure added, when it never does. The area's
    /// window changes as it takes the icon in, which wakes the wait.
    QRect waitForIcon()
    {
        for (const quint32 window : journey->display().managedWindows(m_tray.processId()))
            journey->display().watch(window);
        QRect icon;
        if (!journey->waitFor([&] {
                icon = iconPlace();
                return !icon.isEmpty();
            }))
            ADD_FAILURE() << "the agent's icon never showed in the notification area\n" << journey->describe();
        return icon;
    }

    /// Records the objects that send accessibility events from now on: a popup menu is no child of the
    /// application there, and is found through the events it sends when it shows.
    void recordEvents()
    {
        if (m_recording)
            return;
        m_recording = true;
        QObject::connect(&journey->accessibility(), &AccessibilityBus::event, &m_recorder,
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

    /// The text of the tooltip that shows now among the objects recorded (`recordEvents`); empty when none shows.
    QString shownToolTip() const
    {
        for (auto path = m_eventPaths.crbegin(); path != m_eventPaths.crend(); ++path) {
            Accessible object(journey->accessibility().connection(), journey->application().service(), *path);
            for (int depth = 0; object && depth < 3; ++depth, object = object.parent())
                if (object.role() == QStringLiteral("tool tip") && object.has(AccessibleState::showing))
                    return object.name().isEmpty() ? object.text() : object.name();
        }
        return {};
    }

    /// The icon at `icon` clicked, and the menu that opens once it holds an entry for which `entry` holds; null,
    /// with the failure added, when none does.
    Accessible openMenu(const QRect& icon, FunctionRef<bool(const Accessible&)> entry)
    {
        recordEvents();
        journey->display().click(icon.center());
        Accessible menu;
        if (!journey->waitFor([&] {
                menu = shownMenu();
                return !menu.isNull() && !menu.find(entry).isNull();
            })) {
            ADD_FAILURE() << "the icon's menu never showed the entry\n"
                          << (menu.isNull() ? journey->describe() : menu.describe().toStdString());
            return {};
        }
        return menu;
    }

    QProcess m_tray;

private:
    QStringList m_eventPaths;
    bool m_recording = false;
    /// Ends the recording before the list goes: the journey, which outlives both, still sends events as it ends.
    QObject m_recorder;
};

}  // namespace qv::test
