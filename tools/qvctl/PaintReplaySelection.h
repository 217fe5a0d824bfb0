#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "PaintCore/SelectionController.h"

namespace qv::paint {
class Canvas;
class PaintUndoStack;
struct ToolContext;
}  // namespace qv::paint

namespace qvctl {

/// The selection and text steps of `qvctl paint replay`, carried out as the paint document would: a floating
/// selection is stamped before a new selection is made or a text is drawn, and every step that changes pixels
/// is one committed undo step.
class PaintReplaySelection final {
public:
    /// The steps' part of `qvctl paint --help`.
    static QString help();
    /// Whether the step is one of these ("select", "selection" or "text").
    static bool handles(const QJsonObject& step);

    /// Runs one step; a message saying what is wrong with a bad step, nothing when done. The canvas is replaced
    /// by cropping.
    std::optional<QString> run(const QJsonObject& step, std::shared_ptr<qv::paint::Canvas>& canvas,
                               qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);

    /// Before a tool, shape or whole-canvas transform step, as the paint program leaves the selection tools: a
    /// floating selection is stamped (one committed undo step) and the selection is cleared.
    void leaveForTool(qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo,
                      const qv::paint::ToolContext& context);
    /// Before each undo: a floating selection is dropped. True when that was the whole undo (a pasted selection
    /// has no step of its own); false when there was none, or when the step to undo next is its lift, which the
    /// caller then undoes, restoring the hole.
    bool dropFloatingForUndo();

    /// Lines printed after the history: one per copy, then the selection left at the end.
    QStringList report() const;

private:
    std::optional<QString> runSelect(const QJsonObject& step, qv::paint::Canvas& canvas,
                                     qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    std::optional<QString> runSelection(const QJsonObject& step, std::shared_ptr<qv::paint::Canvas>& canvas,
                                        qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    std::optional<QString> runText(const QJsonObject& step, qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo,
                                   const qv::paint::ToolContext& context);
    void stampFloating(qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo,
                       const qv::paint::ToolContext& context);

    qv::paint::SelectionController m_selection;
    /// The last copied PNG, as the pasteboard would hold it.
    std::optional<QByteArray> m_pasteboard;
    QStringList m_copies;
    /// The floating selection came from a lift, whose committed undo step is the newest while it floats.
    bool m_floatingFromLift = false;
};

}  // namespace qvctl
