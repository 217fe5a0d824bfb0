#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCoreUI/ResponderChain.h"

class QAction;
class QWidget;

namespace qv {

/// The edit commands a text control answers itself; the raw value names the control's slot.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll, deleteSelection };

template <>
struct EnumTraits<EditCommand> {
    static constexpr std::array<EnumEntry<EditCommand, std::string_view>, 7> entries{{
        {EditCommand::undo, "undo"},
        {EditCommand::redo, "redo"},
        {EditCommand::cut, "cut"},
        {EditCommand::copy, "copy"},
        {EditCommand::paste, "paste"},
        {EditCommand::selectAll, "selectAll"},
        {EditCommand::deleteSelection, "removeSelectedText"},
    }};
};

namespace EditActions {

/// The widget's own action for the command: a child `QAction` that runs the widget's slot of that name, made
/// on first use. None when the widget has no such slot.
QAction* of(QWidget* widget, EditCommand command);
/// The focused widget's action for the command, if it answers it.
QAction* ofFocus(EditCommand command);
/// Triggers the focused widget's action for the command; false when it has none.
bool triggerForFocus(EditCommand command);

/// The first responder's table: each action runs the edit command of whichever widget has the focus when
/// it is chosen, and is disabled when that widget does not answer it.
template <class Action>
ActionTable<Action> focusTable(std::initializer_list<std::pair<Action, EditCommand>> commands);

}  // namespace EditActions

template <class Action>
ActionTable<Action> EditActions::focusTable(std::initializer_list<std::pair<Action, EditCommand>> commands)
{
    ActionTable<Action> table;
    for (const auto& [action, command] : commands)
        table.add({action, [command] { triggerForFocus(command); },
                   [command](QAction*) { return ofFocus(command) != nullptr; }});
    return table;
}

}  // namespace qv
