#pragma once

// What the explorer's journeys read of its windows through the accessibility bus.
#include <QList>
#include <QString>

#include "Common/Journey.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::journey {

using qv::test::Accessible;
using qv::test::AccessibleState;

/// The tabs of the window's tab bar while the bar shows; none while it is hidden.
inline QList<Accessible> shownTabs(const Accessible& window)
{
    // Qt names a tab bar after its current tab: the window has one.
    const Accessible bar = window.find([](const Accessible& object) { return object.role() == u"page tab list"; });
    QList<Accessible> tabs;
    if (bar.isNull() || !bar.has(AccessibleState::showing))
        return tabs;
    for (const Accessible& child : bar.children())
        if (child.role() == QStringLiteral("page tab"))
            tabs.append(child);
    return tabs;
}

/// A row of the window's folder listing with that name, never one of the folder tree's.
inline Accessible listingRow(const Accessible& window, const QString& name)
{
    const Accessible tree = window.find(QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    return window.find([&](const Accessible& object) {
        if (object.name() != name || object.role() != QStringLiteral("tree item"))
            return false;
        for (Accessible above = object.parent(); !above.isNull(); above = above.parent())
            if (above == tree)
                return false;
        return true;
    });
}

/// A title of the window's menu bar ("explorer.menu.file", "explorer.menu.window"...).
inline Accessible menuTitle(const Accessible& window, const char* key)
{
    const Accessible bar = window.find([](const Accessible& object) { return object.role() == u"menu bar"; });
    return bar.isNull() ? Accessible() : bar.find(QStringLiteral("menu item"), L::text(key));
}

/// The menu a title opens, while it shows; null while it is closed.
inline Accessible shownMenu(const Accessible& title)
{
    const Accessible menu = title.find([](const Accessible& object) { return object.role() == u"popup menu"; });
    return !menu.isNull() && menu.has(AccessibleState::showing) ? menu : Accessible();
}

/// The program's windows (its application's children) with that title.
inline QList<Accessible> windowsTitled(qv::test::Journey& journey, const QString& title)
{
    QList<Accessible> windows;
    for (const Accessible& window : journey.application().children())
        if (window.name() == title)
            windows.append(window);
    return windows;
}

}  // namespace qv::explorerapp::journey
