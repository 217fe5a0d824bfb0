#include "Switcher/SwitcherEntry.h"

#include <QHash>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/WindowGroupSnapshot.h"

namespace qv::switcher {

using windowkit::RegisteredWindow;
using windowkit::WindowGroupSnapshot;

EntryID SwitcherEntry::id() const
{
    return std::visit(overloaded{
                          [](const Window& w) { return EntryID{EntryID::Window{w.window.handle}}; },
                          [](const Application& a) { return EntryID{EntryID::Application{a.bundleID}}; },
                          [](const Group& g) { return EntryID{EntryID::Group{g.id}}; },
                      },
                      value);
}

QList<SwitcherEntry> SwitcherEntry::groupEntries(const QList<WindowGroupSnapshot>& snapshots,
                                                 const QList<RegisteredWindow>& windows)
{
    QList<SwitcherEntry> entries;
    entries.reserve(windows.size());
    if (snapshots.isEmpty()) {
        for (const RegisteredWindow& w : windows)
            entries.append({Window{w}});
        return entries;
    }

    QHash<quint32, qsizetype> owner;
    for (qsizetype s = 0; s < snapshots.size(); ++s)
        for (quint32 number : snapshots[s].windowIDs)
            if (!owner.contains(number))
                owner.insert(number, s);

    QHash<quint32, const RegisteredWindow*> byNumber;
    for (const RegisteredWindow& w : windows)
        if (w.handle.id && !byNumber.contains(*w.handle.id))
            byNumber.insert(*w.handle.id, &w);

    QList<QList<RegisteredWindow>> members(snapshots.size());
    for (qsizetype s = 0; s < snapshots.size(); ++s) {
        for (quint32 number : snapshots[s].windowIDs) {
            if (owner.value(number) != s)
                continue;
            if (const RegisteredWindow* w = byNumber.value(number))
                members[s].append(*w);
        }
    }

    QList<bool> placed(snapshots.size(), false);
    for (const RegisteredWindow& w : windows) {
        const auto it = w.handle.id ? owner.constFind(*w.handle.id) : owner.constEnd();
        if (it == owner.constEnd() || members[*it].isEmpty()) {
            entries.append({Window{w}});
            continue;
        }
        const qsizetype s = *it;
        if (placed[s])
            continue;
        placed[s] = true;
        entries.append({Group{snapshots[s].id, snapshots[s].layoutID, members[s]}});
    }
    return entries;
}

}  // namespace qv::switcher
