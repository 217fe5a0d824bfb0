#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QAction;

namespace qv {

/// One command a responder answers: how to run it and whether it can run now. `validate` may set the check
/// mark of the menu item it is given (which may be null); without it the command is always enabled.
template <class Action>
struct ActionRow {
    Action action;
    std::function<void()> perform;
    std::function<bool(QAction* item)> validate;
};

/// The commands of one responder (a window, a focused control, the application), one row each.
template <class Action>
class ActionTable {
public:
    ActionTable() = default;
    ActionTable(std::initializer_list<ActionRow<Action>> rows) : m_rows(rows) {}

    void add(ActionRow<Action> row) { m_rows.push_back(std::move(row)); }
    const ActionRow<Action>* find(Action action) const
    {
        for (const ActionRow<Action>& row : m_rows)
            if (row.action == action)
                return &row;
        return nullptr;
    }
    bool answers(Action action) const { return find(action) != nullptr; }

private:
    std::vector<ActionRow<Action>> m_rows;
};

/// The responders of one command, asked in order (the focused control, the key window, the application
/// delegate): the first whose table holds the command answers it, enabled or not; the ones after it are not
/// asked. A command nobody answers is disabled, as a menu item without a target.
template <class Action>
class ResponderChain {
public:
    ResponderChain() = default;
    ResponderChain(std::initializer_list<const ActionTable<Action>*> tables)
    {
        for (const ActionTable<Action>* table : tables)
            append(table);
    }
    /// A missing responder (no key window) is left out.
    void append(const ActionTable<Action>* table)
    {
        if (table)
            m_tables.push_back(table);
    }

    /// The row that answers the command, if any.
    const ActionRow<Action>* responder(Action action) const
    {
        for (const ActionTable<Action>* table : m_tables)
            if (const ActionRow<Action>* row = table->find(action))
                return row;
        return nullptr;
    }
    /// Whether the command's menu item is enabled (its check mark set on `item`).
    bool validate(Action action, QAction* item) const
    {
        const ActionRow<Action>* row = responder(action);
        return row && validated(*row, item);
    }
    /// Runs the command at the first responder that answers it, if enabled there. False when nobody answered
    /// it or it is disabled.
    bool perform(Action action, QAction* item = nullptr) const
    {
        const ActionRow<Action>* row = responder(action);
        if (!row || !validated(*row, item))
            return false;
        // The row may belong to a responder that the command closes; it is not touched after it ran.
        const std::function<void()> run = row->perform;
        if (run)
            run();
        return true;
    }

private:
    static bool validated(const ActionRow<Action>& row, QAction* item) { return !row.validate || row.validate(item); }

    std::vector<const ActionTable<Action>*> m_tables;
};

}  // namespace qv
