#pragma once

#include <optional>

#include <QHash>
#include <QObject>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandID.h"
#include "QuorvelleCoreUI/ResponderChain.h"

class QAction;
class QWidget;

namespace qv::explorerapp {

/// A window's one table of command actions: one `QAction` per command, carrying its `CommandID` as data, its
/// localized title and every key sequence of the key equivalents in force. Menus show these actions; the
/// window holds them, so their keys work while it is active. A triggered action goes through the responder
/// chain, which validates before it performs: with a context stored, a command its context disables does
/// nothing, from its menu or from its keys. Main thread only.
class CommandActions final : public QObject {
    Q_OBJECT

public:
    explicit CommandActions(QObject* parent = nullptr);
    ~CommandActions() override;

    /// The command's action; never null.
    QAction* action(explorer::CommandID id) const;

    const CommandMenuKeys& keys() const { return m_keys; }
    /// Writes every action's key sequences; equal keys change nothing.
    void setKeys(const CommandMenuKeys& keys);

    const std::optional<explorer::CommandContext>& context() const { return m_context; }
    /// Stores the context and writes each action's enabled and checked state where it differs, so that keys
    /// follow the context between two openings of a menu. Equal contexts change nothing.
    void setContext(const explorer::CommandContext& context);

    /// Adds every action to `window`, whose keys they then answer (window shortcut context).
    void attach(QWidget* window);
    /// Re-reads the titles after a language change.
    void applyLanguage();

    /// Runs the command through the chain: false when its context disables it.
    bool perform(explorer::CommandID id);
    /// Whether the stored context enables the command; every command is enabled before the first context.
    bool isEnabled(explorer::CommandID id) const;

Q_SIGNALS:
    /// A command chosen from a menu or by its keys and enabled in the stored context.
    void commandChosen(explorer::CommandID id);

private:
    QHash<explorer::CommandID, QAction*> m_actions;
    ActionTable<explorer::CommandID> m_table;
    CommandMenuKeys m_keys = CommandMenuKeys::defaultKeys();
    std::optional<explorer::CommandContext> m_context;
};

}  // namespace qv::explorerapp
