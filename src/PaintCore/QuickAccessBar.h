#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintKeyEquivalent.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv::paint {

struct PaintCommandState;

/// The three buttons in the window's title bar: save, undo and redo.
class QuickAccessBar final {
public:
    /// The in-place text editor's own undo state, which undo and redo follow while it is open.
    struct TextEditorState {
        bool canUndo = false;
        bool canRedo = false;
        bool operator==(const TextEditorState&) const = default;
    };

    QuickAccessBar() = delete;

    static const QList<PaintCommand>& commands();
    static bool isEnabled(PaintCommand command, const PaintCommandState& state,
                          const std::optional<TextEditorState>& textEditor);
    /// The first key equivalent of the command; none when it has none.
    static std::optional<PaintKeyEquivalent> shortcut(PaintCommand command, const ShortcutPolicy& policy);
    /// Modifier glyphs (⌃⌥⇧⌘) followed by the key in upper case.
    static QString label(const PaintKeyEquivalent& equivalent);
    /// "Title (⌘S)", or the bare title when the command has no shortcut.
    static QString toolTip(const QString& title, PaintCommand command, const ShortcutPolicy& policy);
};

}  // namespace qv::paint
