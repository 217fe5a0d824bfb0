#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QString>

#include "PaintCore/CurveTool.h"
#include "PaintCore/EllipseTool.h"
#include "PaintCore/LineTool.h"
#include "PaintCore/PendingShape.h"
#include "PaintCore/PolygonShapeTool.h"
#include "PaintCore/PolygonTool.h"
#include "PaintCore/RectangleTool.h"
#include "PaintCore/TexturedBrushTool.h"

namespace qvctl {

/// The shape and textured-brush steps of `qvctl paint replay`, carried out as the paint document would: a drag
/// shape or a finished curve stays pending (editable) until a later step commits it, a polygon is painted when
/// it closes, and every change of pixels is one committed undo step.
class PaintReplayShapes final {
public:
    /// The steps' part of `qvctl paint --help`.
    static QString help();
    /// Whether the step is one of these: a gesture of a shape tool or the textured brush, "pending", "close" or
    /// "cancel".
    static bool handles(const QJsonObject& step);

    /// Runs one step with the context as it is after the step's own options; a message saying what is wrong
    /// with a bad step, nothing when done.
    std::optional<QString> run(const QJsonObject& step, qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo,
                               const qv::paint::ToolContext& context);
    /// Reads "shapeFill" of an options step and restyles the pending shape with the new context.
    std::optional<QString> applyOptions(const QJsonObject& options, const qv::paint::ToolContext& context);
    /// Paints the pending shape and closes a curve or polygon under construction, as before any other step and
    /// before saving.
    void finish(qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);

private:
    std::optional<QString> runGesture(const QJsonObject& step, qv::paint::Canvas& canvas,
                                      qv::paint::PaintUndoStack& undo, const qv::paint::ToolContext& context);
    std::optional<QString> runPending(const QJsonObject& step, qv::paint::Canvas& canvas,
                                      qv::paint::PaintUndoStack& undo);
    void commitPending(qv::paint::Canvas& canvas, qv::paint::PaintUndoStack& undo);
    void cancel();

    qv::paint::LineTool m_line;
    qv::paint::RectangleTool m_rectangle;
    qv::paint::EllipseTool m_ellipse;
    qv::paint::PolygonShapeTool m_shape;
    qv::paint::CurveTool m_curve;
    qv::paint::PolygonTool m_polygon;
    std::unique_ptr<qv::paint::TexturedBrushTool> m_texturedBrush;
    qv::paint::ShapeFill m_fill = qv::paint::ShapeFill::outline;
    std::optional<qv::paint::PendingShape> m_pending;
};

}  // namespace qvctl
