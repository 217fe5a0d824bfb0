#include "PaintCore/QuickAccessBar.h"

#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintShortcuts.h"

namespace qv::paint {

const QList<PaintCommand>& QuickAccessBar::commands()
{
    static const QList<PaintCommand> list{PaintCommand::save, PaintCommand::undo, PaintCommand::redo};
    return list;
}

bool QuickAccessBar::isEnabled(PaintCommand command, const PaintCommandState& state,
                               const std::optional<TextEditorState>& textEditor)
{
    if (!commands().contains(command) || state.isBusy)
        return false;
    if (textEditor && command == PaintCommand::undo)
        return textEditor->canUndo;
    if (textEditor && command == PaintCommand::redo)
        return textEditor->canRedo;
    return qv::paint::isEnabled(command, state);
}

std::optional<PaintKeyEquivalent> QuickAccessBar::shortcut(PaintCommand command, const ShortcutPolicy& policy)
{
    const auto all = PaintShortcuts::equivalents(command, policy);
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QString QuickAccessBar::label(const PaintKeyEquivalent& equivalent)
{
    return equivalent.modifiers.displayName() + equivalent.key.toUpper();
}

QString QuickAccessBar::toolTip(const QString& title, PaintCommand command, const ShortcutPolicy& policy)
{
    const auto first = shortcut(command, policy);
    if (!first)
        return title;
    return title + QStringLiteral(" (") + label(*first) + QLatin1Char(')');
}

}  // namespace qv::paint
