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
} // namespace qv::paint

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

    /// Lines printed after the history: one per copy, then the selection left at the end.
    QStringList report() const;

private:
    std::optional<QString> runSelect(const QJsonObject& step, qv::paint::Canvas& canvas,
                                     qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    std::optional<QString> runSelection(const QJsonObject& step, std::shared_ptr<qv::paint::Canvas>& canvas,
                                        qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    std::optional<QString> runText(const QJsonObject& step, qv::paint::Canvas& canvas,
                                   qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    void stampFloating(qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo,
                       const qv::paint::ToolContext& context);

    qv::paint::SelectionController m_selection;
    /// The last copied PNG, as the pasteboard would hold it.
    std::optional<QByteArray> m_pasteboard;
    QStringList m_copies;
};

} // namespace qvctl
