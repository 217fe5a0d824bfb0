#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

class QAction;
class QMenu;

namespace qv::explorerapp {

/// The open context menu of a volume the window did not yet know to be ejectable when the menu was built (the
/// listing's and the tree's alike). Each later answer of the window is handed to `answered`: once the volume proves
/// ejectable with the menu still open, Eject joins it in its group's place and a screen reader reading the menu
/// learns of the new item; any decided answer ends the watch. Main thread only.
class UndecidedEjectMenu final {
public:
    /// The window's answer for a volume: none while it is still finding out.
    using Ejectable = std::function<std::optional<bool>(const QString& volume)>;

    /// Watches `menu`, built for `volume`, in place of any menu watched before.
    void watch(QMenu* menu, QString volume);
    void forget();
    bool isWatching() const { return !m_menu.isNull(); }

    /// Asks `ejectable` again for the watched volume; `hidden` when the caller leaves Eject out of its menus. The
    /// Eject item added, or none.
    QAction* answered(const Ejectable& ejectable, bool hidden);

private:
    // Gone with the menu when the user closes it first.
    QPointer<QMenu> m_menu;
    QString m_volume;
};

}  // namespace qv::explorerapp
