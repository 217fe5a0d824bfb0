#include "ExplorerApp/CommandActions.h"

#include <QAction>
#include <QWidget>

#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::CommandState;

CommandActions::CommandActions(QObject* parent) : QObject(parent)
{
    for (const CommandID id : allCases<CommandID>()) {
        auto* action = new QAction(L::string(CommandCatalog::descriptor(id).titleKey), this);
        action->setObjectName(rawString(id));
        action->setData(QVariant::fromValue(id));
        action->setShortcuts(m_keys.keySequences(id));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(CommandCatalog::descriptor(id).kind.kind != explorer::CommandKind::Case::push);
        connect(action, &QAction::triggered, this, [this, id] { perform(id); });
        m_actions.insert(id, action);
        m_table.add({id, [this, id] { Q_EMIT commandChosen(id); },
                     [this, id](QAction*) { return isEnabled(id); }});
    }
}

CommandActions::~CommandActions() = default;

QAction* CommandActions::action(CommandID id) const
{
    return m_actions.value(id);
}

void CommandActions::setKeys(const CommandMenuKeys& keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setShortcuts(m_keys.keySequences(it.key()));
}

void CommandActions::setContext(const explorer::CommandContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const bool enabled = CommandCatalog::isEnabled(it.key(), context);
        if (it.value()->isEnabled() != enabled)
            it.value()->setEnabled(enabled);
        const bool on = CommandCatalog::state(it.key(), context) == CommandState::on;
        if (it.value()->isCheckable() && it.value()->isChecked() != on)
            it.value()->setChecked(on);
    }
}

void CommandActions::attach(QWidget* window)
{
    for (QAction* action : std::as_const(m_actions))
        window->addAction(action);
}

void CommandActions::applyLanguage()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setText(L::string(CommandCatalog::descriptor(it.key()).titleKey));
}

bool CommandActions::perform(CommandID id)
{
    return ResponderChain<CommandID>{&m_table}.perform(id, action(id));
}

bool CommandActions::isEnabled(CommandID id) const
{
    return !m_context || CommandCatalog::isEnabled(id, *m_context);
}

}  // namespace qv::explorerapp

#include "moc_CommandActions.cpp"
