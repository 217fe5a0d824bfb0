#include "PaintApp/PaintDocument.h"

#include "PaintCore/PaintRules.h"
#include "PaintCore/SelectionShape.h"
#include "PaintCore/Transforms.h"

namespace qv::paintapp {

using namespace qv::paint;

// Floating selection.

bool PaintDocument::liftForEditing()
{
    if (!m_selection.hasSelection())
        return false;
    if (m_selection.floating())
        return true;
    const PixelRect lifted = m_selection.lift(writableCanvas(), m_undo, m_context.secondary);
    if (!m_selection.floating()) {
        notify();
        return false;
    }
    if (!lifted.isEmpty())
        markChanged();
    reportDamage(lifted);
    return true;
}

void PaintDocument::stampFloating()
{
    if (!m_selection.floating())
        return;
    const std::optional<RGBA> transparent =
        m_selection.isTransparent() ? std::optional(m_context.secondary) : std::nullopt;
    const PixelRect stamped = m_selection.stamp(writableCanvas(), m_undo, transparent);
    m_undo.commit();
    if (!stamped.isEmpty())
        markChanged();
    reportDamage(stamped);
}

void PaintDocument::moveFloating(qint64 dx, qint64 dy)
{
    if (!m_selection.floating())
        return;
    const PixelRect old = m_selection.rect();
    m_selection.move(dx, dy);
    reportOverlay(old.united(m_selection.rect()));
    notify();
}

void PaintDocument::endSelectionResize(const PixelRect& to)
{
    const auto& floating = m_selection.floating();
    if (floating && floating->rect != to && to.area() <= PixelSize::maxArea && !to.isEmpty()) {
        const std::optional<FloatingSelection> before = floating;
        const PixelRect changed = m_selection.resizeFloating(to);
        if (!m_undo.hasPendingAction())
            m_undo.recordFloatingChange(before, m_selection.floating(), QStringLiteral("Resize"));
        markChanged();
        reportOverlay(changed);
        notify();
        return;
    }
    Q_EMIT selectionRectChanged(m_selection.rect());
    reportOverlay(m_selection.rect());
    notify();
}

void PaintDocument::transformSelection(const QString& label, const FloatingTransform& transform)
{
    if (!liftForEditing())
        return;
    const std::optional<FloatingSelection> before = m_selection.floating();
    const PixelRect changed = m_selection.transformFloating(transform);
    if (!changed.isEmpty()) {
        if (!m_undo.hasPendingAction())
            m_undo.recordFloatingChange(before, m_selection.floating(), label);
        markChanged();
        reportOverlay(changed);
        Q_EMIT selectionRectChanged(m_selection.rect());
    }
    notify();
}

void PaintDocument::selectAll()
{
    if (!isSelection(m_tool))
        selectTool(PaintToolKind::rectSelect);
    stampFloating();
    m_selection.begin(SelectionShape::rectangular(m_canvas->bounds()), *m_canvas);
    reportOverlay(m_canvas->bounds());
    notify();
}

void PaintDocument::invertSelection()
{
    if (!m_selection.hasSelection())
        return;
    stampFloating();
    reportOverlay(m_selection.invert(m_canvas->bounds()));
    notify();
}

void PaintDocument::deleteSelection()
{
    const PixelRect frame = m_selection.rect();
    const std::optional<FloatingSelection> floating = m_undo.hasPendingAction() ? std::nullopt : m_selection.floating();
    const PixelRect changed = m_selection.deleteSelection(writableCanvas(), m_undo, m_context.secondary);
    if (floating)
        m_undo.recordFloatingChange(floating, std::nullopt, SelectionController::deleteLabel());
    else
        m_undo.commit();
    if (!changed.isEmpty())
        markChanged();
    reportOverlay(frame);
    reportDamage(changed);
    notify();
}

void PaintDocument::setSelectionTransparent(bool transparent)
{
    m_selection.setTransparent(transparent);
    notify();
}

PasteResult PaintDocument::paste(const image::PixelImage& image, PixelPoint at)
{
    const PixelRect target{at.x, at.y, image.width(), image.height()};
    const std::optional<PixelSize> grown =
        PaintRules::canvasSizeForPaste({m_canvas->width(), m_canvas->height()}, target);
    // Checked before anything happens: a refused growth must leave no tool switch, stamp or step behind.
    if (grown && !Transforms::isAcceptableSize(*grown))
        return PasteResult::tooLarge;
    if (!isSelection(m_tool))
        selectTool(PaintToolKind::rectSelect);
    stampFloating();
    Canvas pasted = image.makeCanvas();
    if (grown)
        replaceCanvas(Transforms::resizeCanvas(*m_canvas, *grown, Anchor::topLeft, m_context.secondary),
                      QStringLiteral("resizeCanvas"));
    if (!m_selection.pasteFrom(pasted.copy(pasted.bounds()), target))
        return PasteResult::pixelMismatch;
    markChanged();
    reportOverlay(target);
    notify();
    return PasteResult::pasted;
}

std::optional<QByteArray> PaintDocument::selectionPngData(const PngEncoder& encoder)
{
    return m_selection.copyToPasteboardData(*m_canvas, encoder);
}

// Pending shapes.

bool PaintDocument::commitPendingShape()
{
    if (!m_pendingShape)
        return false;
    const PendingShape shape = std::move(*m_pendingShape);
    m_pendingShape.reset();
    const PixelRect changed = shape.commit(writableCanvas(), m_undo);
    const bool closed = m_undo.hasPendingAction();
    if (closed) {
        m_undo.commit();
        markChanged();
    }
    reportOverlay(shape.repaintRect());
    reportDamage(changed);
    notify();
    return closed;
}

void PaintDocument::discardPendingShape()
{
    if (!m_pendingShape)
        return;
    const PixelRect r = m_pendingShape->repaintRect();
    m_pendingShape.reset();
    reportOverlay(r);
}

void PaintDocument::updatePendingShape(const PendingShape& shape)
{
    if (!m_pendingShape || *m_pendingShape == shape)
        return;
    const PixelRect before = m_pendingShape->repaintRect();
    m_pendingShape = shape;
    reportOverlay(before.united(shape.repaintRect()));
}

void PaintDocument::finishPolygon()
{
    const PixelRect changed = m_polygon.close(writableCanvas(), m_undo, m_context);
    if (!changed.isEmpty()) {
        m_undo.commit();
        markChanged();
    }
    reportDamage(changed);
    notify();
}

void PaintDocument::closePending()
{
    commitPendingShape();
    PixelRect changed;
    if (m_curve.isBuilding())
        changed = changed.united(m_curve.close(writableCanvas(), m_undo, m_context));
    if (!m_polygon.vertices().empty())
        changed = changed.united(m_polygon.close(writableCanvas(), m_undo, m_context));
    if (!changed.isEmpty()) {
        if (m_undo.hasPendingAction()) {
            m_undo.commit();
            markChanged();
        }
        reportDamage(changed, false);
    }
}

void PaintDocument::cancelPending()
{
    discardPendingShape();
    PixelRect overlay = m_curve.cancel();
    overlay = overlay.united(m_polygon.cancel());
    overlay = overlay.united(m_line.cancel());
    overlay = overlay.united(m_rectangle.cancel());
    overlay = overlay.united(m_ellipse.cancel());
    overlay = overlay.united(m_polygonShape.cancel());
    stopAirbrush();
    std::optional<PixelRect> restored;
    if (m_selection.floating()) {
        overlay = overlay.united(m_selection.rect());
        m_selection.clear();
        if (m_undo.hasPendingAction()) {
            restored = m_undo.undoRegion(writableCanvas());
            // The lift is taken back for good: a redo would refill the hole while the lifted pixels are gone.
            if (restored)
                m_undo.discardNextRedo();
        }
    } else if (m_selection.hasSelection()) {
        overlay = overlay.united(m_selection.rect());
        m_selection.clear();
    }
    m_isTracking = false;
    m_deferredDown.reset();
    m_selectionGesture.reset();
    m_lassoPoints.clear();
    reportOverlay(overlay);
    if (restored)
        reportDamage(*restored);
    notify();
}

}  // namespace qv::paintapp
