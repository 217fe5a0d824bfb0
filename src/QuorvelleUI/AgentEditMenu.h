#pragma once

#include <array>
#include <optional>

#include <QKeySequence>
#include <QString>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCoreUI/EditActions.h"

class QCoreApplication;
class QMenu;

namespace qv::ui {

/// The agent's edit shortcuts. The agent has no menu bar, so its one edit menu is a model shown nowhere: an
/// application item and an Edit item whose actions carry the platform's editing keys (Qt's standard keys, Control
/// here) application-wide and run the edit command of the focused widget, when it has one, through the shared
/// dispatch of `EditActions`. Main thread only.
struct AgentEditMenu {
    struct Entry {
        QString titleKey;
        EditCommand action;
        /// The design's key equivalent, kept as data: one lower-case character and its modifiers.
        QString key;
        ModifierCombo modifiers;
        /// The key that runs it here.
        QKeySequence::StandardKey shortcut;

        bool operator==(const Entry&) const = default;
    };

    /// The Edit menu's items in order; an absent entry is a separator.
    static const std::array<std::optional<Entry>, 7>& entries();

    /// A new menu: the application item (titled "app.name", empty) and the Edit item with the entries, titles in
    /// the language in force. The caller owns it.
    static QMenu* makeMainMenu();
    /// Replaces the application's edit menu with a new one, so that titles follow the language in force.
    static void install(QCoreApplication* application);
    /// The installed menu; null before `install`.
    static QMenu* installed(QCoreApplication* application);
};

}  // namespace qv::ui
