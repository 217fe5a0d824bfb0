#include <QKeyEvent>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/KeyMap.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::explorerapp {

using explorer::CommandID;
using explorer::ExplorerAction;

namespace {

/// The command whose hiding silences an action's key; the others are never gated.
std::optional<CommandID> commandFor(const ExplorerAction& action)
{
    const auto* command = std::get_if<ExplorerAction::Command>(&action.value);
    if (!command)
        return std::nullopt;
    using A = ExplorerAction::Command;
    switch (*command) {
    case A::rename:
        return CommandID::rename;
    case A::cut:
        return CommandID::cut;
    case A::paste:
        return CommandID::paste;
    case A::undo:
        return CommandID::undo;
    case A::redo:
        return CommandID::redo;
    case A::deleteToTrash:
        return CommandID::delete_;
    case A::deletePermanently:
        return CommandID::deletePermanently;
    case A::newFolder:
        return CommandID::newFolder;
    default:
        return std::nullopt;
    }
}

}  // namespace

bool ListViewController::handleKeyDown(const QKeyEvent& event)
{
    // Every key ends a wait for click-to-rename, whatever it does.
    cancelRenameOnClick();
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (!key)
        return false;
    // Caps Lock, keypad and group-switch flags never reach the key map.
    const ModifierCombo modifiers = ModifierCombo::fromQt(event.modifiers());
    const std::optional<ExplorerAction> action =
        explorer::KeyMap::action(*key, modifiers, m_shortcutPolicy.primary, m_shortcutPolicy.twins, false);
    if (!action)
        return false;
    if (const std::optional<CommandID> command = commandFor(*action); command && m_hiddenCommands.contains(*command))
        return true;
    return performAction(*action);
}

bool ListViewController::handleKeyFromTree(const QKeyEvent& event)
{
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (key != KeyCode::backspace && key != KeyCode::escape)
        return false;
    return handleKeyDown(event);
}

bool ListViewController::performAction(const ExplorerAction& action)
{
    if (const auto* move = std::get_if<ExplorerAction::MoveSelection>(&action.value)) {
        this->move(move->direction, false);
        return true;
    }
    if (const auto* extend = std::get_if<ExplorerAction::ExtendSelection>(&action.value)) {
        this->move(extend->direction, true);
        return true;
    }
    if (const auto* jumpTo = std::get_if<ExplorerAction::JumpTo>(&action.value)) {
        jump(jumpTo->character);
        return true;
    }
    using A = ExplorerAction::Command;
    switch (std::get<A>(action.value)) {
    case A::open:
        openFocused();
        return true;
    case A::rename:
        cancelRenameOnClick();
        renameSelected();
        return true;
    case A::back:
    case A::forward:
    case A::up:
        Q_EMIT navigateRequested(action);
        return true;
    case A::selectAll:
        selectEverything();
        return true;
    case A::copy:
    case A::cut:
        cancelRenameOnClick();
        setClipboard(selectedPaths(), std::get<A>(action.value) == A::cut ? explorer::ClipboardMode::cut
                                                                          : explorer::ClipboardMode::copy);
        return true;
    case A::paste:
        cancelRenameOnClick();
        if (m_currentFolder)
            paste(*m_currentFolder);
        return true;
    case A::undo:
        if (m_runner)
            m_runner->undoLast();
        return true;
    case A::redo:
        if (m_runner)
            m_runner->redoLast();
        return true;
    case A::deleteToTrash:
        deleteSelection(false);
        return true;
    case A::deletePermanently:
        deleteSelection(true);
        return true;
    case A::toggleCursor:
        if (!m_cursor || *m_cursor < 0 || *m_cursor >= m_entries.size())
            return false;
        m_selection.click(*m_cursor, explorer::ClickModifier::command);
        syncSelection();
        return true;
    case A::toggleHidden:
        toggleFilter(FilterFlag::showsHidden);
        return true;
    case A::clearSelection: {
        const bool cutPending = m_clipboard.mode() == explorer::ClipboardMode::cut
                                || (m_mirror->read() && m_mirror->read()->mode() == explorer::ClipboardMode::cut);
        if (m_selection.selected().empty() && !cutPending)
            return false;
        m_selection.clear();
        syncSelection();
        cancelPendingCut();
        return true;
    }
    case A::focusPathBar:
        Q_EMIT focusPathBarRequested();
        return true;
    case A::refresh:
        reload();
        return true;
    case A::newFolder:
        createItem(explorer::NewItemKind::folder);
        return true;
    case A::properties:
        perform(CommandID::properties);
        return true;
    case A::quickLook: {
        if (m_selection.selected().empty())
            return false;
        const QStringList paths = selectedPaths();
        if (!paths.isEmpty() && m_commandServices.quickLook)
            m_commandServices.quickLook(paths, window());
        return true;
    }
    }
    return false;
}

void ListViewController::move(ExplorerAction::Direction direction, bool extending)
{
    if (m_entries.isEmpty())
        return;
    const qsizetype last = m_entries.size() - 1;
    qsizetype target = 0;
    switch (direction) {
    case ExplorerAction::Direction::home:
        target = 0;
        break;
    case ExplorerAction::Direction::end:
        target = last;
        break;
    case ExplorerAction::Direction::down:
        target = m_cursor ? qMin(*m_cursor + 1, last) : 0;
        break;
    case ExplorerAction::Direction::up:
        target = m_cursor ? qMax(*m_cursor - 1, qsizetype(0)) : last;
        break;
    }
    select(qBound(qsizetype(0), target, last), extending);
}

void ListViewController::jump(const QString& character)
{
    if (m_entries.isEmpty() || character.isEmpty())
        return;
    const qsizetype count = m_entries.size();
    const qsizetype start = m_cursor && *m_cursor >= 0 && *m_cursor < count ? *m_cursor + 1 : 0;
    const QString wanted = character.toLower();
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype index = (start + step) % count;
        if (!m_entries[index].name.toLower().startsWith(wanted))
            continue;
        m_selection.click(index, explorer::ClickModifier::none);
        m_cursor = index;
        syncSelection();
        reveal(index);
        return;
    }
}

}  // namespace qv::explorerapp
