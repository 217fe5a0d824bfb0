#pragma once

#include <variant>

#include <QList>
#include <QString>

#include "Switcher/EntryID.h"
#include "WindowKit/RegisteredWindow.h"

namespace qv::windowkit {
struct WindowGroupSnapshot;
}

namespace qv::switcher {

/// One item a switcher session lists: a window, an application or a snap group. Entries compare by case and
/// payload, windows field by field.
struct SwitcherEntry {
    struct Window {
        windowkit::RegisteredWindow window;
        bool operator==(const Window&) const = default;
    };
    /// `windowCount` counts the application's windows that qualified.
    struct Application {
        QString bundleID;
        QString name;
        qsizetype windowCount = 0;
        bool operator==(const Application&) const = default;
    };
    /// `id` and `layoutID` as the group's provider reports them; members in the group's own order.
    struct Group {
        int id = 0;
        QString layoutID;
        QList<windowkit::RegisteredWindow> windows;
        bool operator==(const Group&) const = default;
    };

    std::variant<Window, Application, Group> value;

    EntryID id() const;
    bool isWindow() const { return std::holds_alternative<Window>(value); }

    /// The windows mode's entries: each window in order, except that the present members of a snap group
    /// become one group entry at the place of the most recent of them. A window number listed by several
    /// snapshots belongs to the first; a window without a number is always its own entry; a snapshot none of
    /// whose members is in `windows` has no entry. Linear in windows and snapshot members.
    static QList<SwitcherEntry> groupEntries(const QList<windowkit::WindowGroupSnapshot>& snapshots,
                                             const QList<windowkit::RegisteredWindow>& windows);

    bool operator==(const SwitcherEntry&) const = default;
};

}  // namespace qv::switcher
