#pragma once

#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>

#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/CommandShortcut.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv::explorerapp {

/// The key equivalents in force: the explorer's shortcut policy, and for any command the keys its menu item
/// shows and answers. Equal when the policies are equal.
struct CommandMenuKeys {
    /// One key equivalent as a menu shows it: the key's character ("+", "c", "\r") or one of the function-key
    /// characters (U+F728 forward delete, U+F700 to U+F703 the arrows, U+F704 to U+F708 F1 to F5), and its
    /// modifiers.
    struct Equivalent {
        QString key;
        ModifierCombo modifiers;
        bool operator==(const Equivalent&) const = default;
    };

    ShortcutPolicy policy;

    /// The policy of the default suite preferences for the explorer, which a surface shows until it is told
    /// the window's.
    static CommandMenuKeys defaultKeys();
    /// Commands whose menu items never show a key equivalent, whatever their bindings: rename.
    static const QSet<explorer::CommandID>& withoutMenuKeyEquivalent();

    /// The equivalent of one binding; none for a key a menu cannot show (tab, space, F6 and the like).
    static std::optional<Equivalent> equivalent(const explorer::CommandShortcut::Binding& binding);
    /// The command's equivalents in binding order, its own shortcut first; empty without any.
    QList<Equivalent> equivalents(explorer::CommandID id) const;
    /// The same as Qt key sequences for the command's one action, the shown one first, each once. A binding
    /// on the equal key shows as "+" and answers the equal key too.
    QList<QKeySequence> keySequences(explorer::CommandID id) const;

    bool operator==(const CommandMenuKeys&) const = default;
};

/// The explorer's own special key characters as Qt keys; everything else goes through `qv::MenuKeys`.
namespace ExplorerMenuKeys {

/// The key sequence of one equivalent; empty for a character without a Qt key.
QKeySequence keySequence(const CommandMenuKeys::Equivalent& equivalent);

}  // namespace ExplorerMenuKeys

}  // namespace qv::explorerapp
