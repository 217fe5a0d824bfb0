#include "PaintApp/PaintDocument.h"

#include <utility>

#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include "PaintCore/PaintRules.h"
#include "PaintCore/SelectionShape.h"
#include "PaintCore/TextBox.h"
#include "PaintCore/TextTool.h"
#include "PaintCore/Transforms.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;

PaintDocument::PaintDocument(Canvas canvas, qint64 undoLevels, const TextRenderer& textRenderer, QObject* parent)
    : QObject(parent), m_canvas(std::make_shared<Canvas>(std::move(canvas))), m_undo(undoLevels, undoByteLimit),
      m_textRenderer(&textRenderer)
{
    m_airbrushTimer = new QTimer(this);
    m_airbrushTimer->setObjectName(QStringLiteral("airbrushRepeat"));
    m_airbrushTimer->setInterval(airbrushIntervalMs);
    m_airbrushTimer->setTimerType(Qt::PreciseTimer);
    connect(m_airbrushTimer, &QTimer::timeout, this, &PaintDocument::airbrushTick);
}

PaintDocument::~PaintDocument() = default;

void PaintDocument::setFile(const QUrl& url, ImageFormat format)
{
    m_fileUrl = url;
    m_format = format;
    notify();
}

bool PaintDocument::isDirty() const
{
    return m_dirty || m_pendingShape || m_curve.isBuilding() || !m_polygon.vertices().empty();
}

// Reports.

void PaintDocument::reportDamage(const PixelRect& r, bool padded)
{
    const PixelRect grown = padded ? r.insetBy(-2, -2) : r;
    const PixelRect clipped = grown.intersected(m_canvas->bounds());
    if (!r.isEmpty() && !clipped.isEmpty())
        Q_EMIT damage(clipped);
}

void PaintDocument::reportOverlay(const PixelRect& r)
{
    const PixelRect clipped = r.intersected(m_canvas->bounds().insetBy(-1, -1));
    if (!r.isEmpty() && !clipped.isEmpty())
        Q_EMIT overlayChanged(clipped);
}

void PaintDocument::markChanged()
{
    m_dirty = true;
    ++m_generation;
}

void PaintDocument::notify()
{
    const PixelRect frame = m_selection.rect();
    if (frame != m_announcedSelectionFrame) {
        const PixelRect old = m_announcedSelectionFrame;
        m_announcedSelectionFrame = frame;
        if (!old.isEmpty())
            reportOverlay(old);
        if (!frame.isEmpty())
            reportOverlay(frame);
    }
    Q_EMIT stateChanged();
}

// Tools.

Tool* PaintDocument::activeTool()
{
    return const_cast<Tool*>(std::as_const(*this).activeTool());
}

const Tool* PaintDocument::activeTool() const
{
    switch (m_tool) {
    case PaintToolKind::eraser:
        return &m_eraser;
    case PaintToolKind::pencil:
        return &m_pencil;
    case PaintToolKind::brush:
        return &m_brush;
    case PaintToolKind::fill:
        return &m_bucket;
    case PaintToolKind::eyedropper:
        return &m_eyedropper;
    case PaintToolKind::line:
        return &m_line;
    case PaintToolKind::curve:
        return &m_curve;
    case PaintToolKind::rectangle:
        return &m_rectangle;
    case PaintToolKind::ellipse:
        return &m_ellipse;
    case PaintToolKind::polygon:
        return &m_polygon;
    case PaintToolKind::airbrush:
        return &m_airbrush;
    case PaintToolKind::shape:
        return &m_polygonShape;
    case PaintToolKind::texturedBrush:
        return &m_texturedBrush;
    case PaintToolKind::freeSelect:
    case PaintToolKind::rectSelect:
    case PaintToolKind::magnifier:
    case PaintToolKind::text:
        return nullptr;
    }
    return nullptr;
}

bool PaintDocument::isShapeTool(PaintToolKind kind) const
{
    switch (kind) {
    case PaintToolKind::line:
    case PaintToolKind::curve:
    case PaintToolKind::rectangle:
    case PaintToolKind::ellipse:
    case PaintToolKind::polygon:
    case PaintToolKind::shape:
        return true;
    default:
        return false;
    }
}

void PaintDocument::copyFillIntoTools()
{
    m_rectangle.fill = m_shapeFill;
    m_ellipse.fill = m_shapeFill;
    m_polygon.fill = m_shapeFill;
    m_polygonShape.fill = m_shapeFill;
}

void PaintDocument::selectTool(PaintToolKind kind)
{
    if (kind == m_tool)
        return;
    m_toolBeforeEyedropper = kind == PaintToolKind::eyedropper ? std::optional(m_tool) : std::nullopt;
    closePending();
    if (isSelection(m_tool) && !isSelection(kind)) {
        stampFloating();
        reportOverlay(m_selection.clear());
        notify();
    }
    // A held airbrush stops spraying once another tool is chosen; the tick checks the tool too.
    if (kind != PaintToolKind::airbrush)
        stopAirbrush();
    m_tool = kind;
    copyFillIntoTools();
    notify();
}

void PaintDocument::selectShape(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::line:
        selectTool(PaintToolKind::line);
        return;
    case ShapeKind::curve:
        selectTool(PaintToolKind::curve);
        return;
    case ShapeKind::ellipse:
        selectTool(PaintToolKind::ellipse);
        return;
    case ShapeKind::rectangle:
        selectTool(PaintToolKind::rectangle);
        return;
    case ShapeKind::polygon:
        selectTool(PaintToolKind::polygon);
        return;
    default:
        break;
    }
    if (m_polygonShape.kind() != kind) {
        closePending();
        reportOverlay(m_polygonShape.cancel());
        m_polygonShape.setKind(kind);
        if (m_tool == PaintToolKind::shape)
            notify();
    }
    selectTool(PaintToolKind::shape);
}

void PaintDocument::selectBrush(BrushKind kind)
{
    switch (kind) {
    case BrushKind::brush:
        selectTool(PaintToolKind::brush);
        return;
    case BrushKind::airbrush:
        selectTool(PaintToolKind::airbrush);
        return;
    default:
        break;
    }
    if (m_texturedBrush.kind() != kind)
        m_texturedBrush.setKind(kind);
    selectTool(PaintToolKind::texturedBrush);
}

void PaintDocument::setContext(const ToolContext& context)
{
    if (context == m_context)
        return;
    m_context = context;
    if (m_pendingShape) {
        const PixelRect before = m_pendingShape->repaintRect();
        m_pendingShape->context = context;
        reportOverlay(before.united(m_pendingShape->repaintRect()));
    }
}

void PaintDocument::setShapeFill(ShapeFill fill)
{
    const bool changed = fill != m_shapeFill;
    m_shapeFill = fill;
    copyFillIntoTools();
    if (changed && m_pendingShape) {
        m_pendingShape->fill = fill;
        reportOverlay(m_pendingShape->repaintRect());
    }
}

void PaintDocument::screenColorPicked(RGBA color, bool secondary)
{
    if (m_tool != PaintToolKind::eyedropper)
        return;
    Q_EMIT colorPicked(color, secondary);
    returnFromEyedropper();
    notify();
}

void PaintDocument::returnFromEyedropper()
{
    const PaintToolKind back = m_toolBeforeEyedropper && *m_toolBeforeEyedropper != PaintToolKind::eyedropper
                                   ? *m_toolBeforeEyedropper
                                   : PaintToolKind::pencil;
    selectTool(back);
}

// Routing one event.

void PaintDocument::handle(const ToolEvent& event)
{
    copyFillIntoTools();
    Tool* tool = activeTool();
    if (!tool)
        return;
    const PixelRect r = tool->handle(event, writableCanvas(), m_undo, m_context);

    if (m_tool == PaintToolKind::eyedropper) {
        if (const auto* down = std::get_if<ToolEvent::Down>(&event.value);
            down && m_canvas->bounds().contains(down->x, down->y) && m_eyedropper.picked) {
            m_eyedropperPicked = true;
            Q_EMIT colorPicked(*m_eyedropper.picked, down->secondaryButton);
        }
        return;
    }
    if (isShapeTool(m_tool)) {
        reportOverlay(r);
        return;
    }
    if (!r.isEmpty())
        markChanged();
    switch (m_tool) {
    case PaintToolKind::eraser:
    case PaintToolKind::pencil:
    case PaintToolKind::brush:
    case PaintToolKind::airbrush:
    case PaintToolKind::texturedBrush:
        reportDamage(tool->lastEventRegion().value_or(r));
        break;
    case PaintToolKind::fill:
        if (std::holds_alternative<ToolEvent::Down>(event.value))
            reportDamage(r);
        break;
    default:
        reportDamage(r);
        break;
    }
}

// Gestures.

void PaintDocument::mouseDown(PixelPoint p, bool secondaryButton, int clickCount)
{
    m_isTracking = true;
    m_eyedropperPicked = false;
    m_deferredDown.reset();
    if (m_pendingShape) {
        commitPendingShape();
        m_deferredDown = DeferredDown{p, secondaryButton};
        return;
    }
    if (isSelection(m_tool)) {
        beginSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    if (m_tool == PaintToolKind::polygon && clickCount > 1 && !m_polygon.vertices().empty()) {
        finishPolygon();
        return;
    }
    handle(ToolEvent::down(p.x, p.y, secondaryButton));
    if (m_tool == PaintToolKind::airbrush)
        startAirbrush(p);
}

void PaintDocument::mouseDragged(PixelPoint p)
{
    if (!m_isTracking)
        return;
    if (isSelection(m_tool)) {
        dragSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    if (m_deferredDown) {
        const DeferredDown held = *m_deferredDown;
        m_deferredDown.reset();
        handle(ToolEvent::down(held.point.x, held.point.y, held.secondaryButton));
    }
    m_airbrushPoint = p;
    handle(ToolEvent::drag(p.x, p.y));
}

void PaintDocument::mouseUp(PixelPoint p)
{
    if (!m_isTracking)
        return;
    m_isTracking = false;
    stopAirbrush();
    if (m_deferredDown) {
        m_deferredDown.reset();
        notify();
        return;
    }
    if (isSelection(m_tool)) {
        endSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    handle(ToolEvent::up(p.x, p.y));
    if (m_tool == PaintToolKind::polygon && m_polygon.wantsClose()) {
        finishPolygon();
        return;
    }
    std::optional<PendingShape> finished;
    switch (m_tool) {
    case PaintToolKind::line:
        finished = m_line.takePending();
        break;
    case PaintToolKind::rectangle:
        finished = m_rectangle.takePending();
        break;
    case PaintToolKind::ellipse:
        finished = m_ellipse.takePending();
        break;
    case PaintToolKind::shape:
        finished = m_polygonShape.takePending();
        break;
    case PaintToolKind::curve:
        finished = m_curve.takePending();
        break;
    default:
        break;
    }
    if (finished) {
        m_pendingShape = std::move(finished);
        reportOverlay(m_pendingShape->repaintRect());
    }
    m_undo.commit();
    if (m_tool == PaintToolKind::eyedropper && m_eyedropperPicked) {
        m_eyedropperPicked = false;
        returnFromEyedropper();
    }
    notify();
}

std::optional<PixelPoint> PaintDocument::shapeAnchor() const
{
    switch (m_tool) {
    case PaintToolKind::line:
    case PaintToolKind::rectangle:
    case PaintToolKind::ellipse:
    case PaintToolKind::shape:
        return activeTool()->anchor();
    default:
        return std::nullopt;
    }
}

std::optional<ShapePreview> PaintDocument::preview() const
{
    if (m_pendingShape)
        return m_pendingShape->preview();
    if (isShapeTool(m_tool))
        return activeTool()->preview();
    return std::nullopt;
}

std::optional<ShapePreviewColors> PaintDocument::previewColors() const
{
    if (m_pendingShape)
        return m_pendingShape->previewColors();
    if (isShapeTool(m_tool))
        return activeTool()->previewColors();
    return std::nullopt;
}

bool PaintDocument::hasPendingCancelable() const
{
    return preview() || m_curve.isBuilding() || !m_polygon.vertices().empty() || m_selection.hasSelection()
           || m_selection.floating() || m_isTracking;
}

PixelRect PaintDocument::rect(PixelPoint from, PixelPoint to)
{
    return {std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x) + 1, std::abs(to.y - from.y) + 1};
}

// Airbrush repeat.

void PaintDocument::startAirbrush(PixelPoint p)
{
    m_airbrushPoint = p;
    m_airbrushTimer->start();
}

void PaintDocument::stopAirbrush()
{
    m_airbrushTimer->stop();
}

bool PaintDocument::isAirbrushRunning() const
{
    return m_airbrushTimer->isActive();
}

void PaintDocument::airbrushTick()
{
    if (!m_isTracking || m_tool != PaintToolKind::airbrush || !m_airbrushTimer->isActive())
        return;
    handle(ToolEvent::drag(m_airbrushPoint.x, m_airbrushPoint.y));
}

// Selection gestures.

void PaintDocument::beginSelectionGesture(PixelPoint p)
{
    if (m_selection.hasSelection() && m_selection.rect().contains(p.x, p.y)) {
        if (!m_selection.floating()) {
            const PixelRect lifted = m_selection.lift(writableCanvas(), m_undo, m_context.secondary);
            if (!lifted.isEmpty()) {
                markChanged();
                reportDamage(lifted);
            }
        }
        m_selectionGesture = SelectionGesture{GestureKind::moving, p};
        return;
    }
    stampFloating();
    reportOverlay(m_selection.clear());
    m_selectionGesture = SelectionGesture{GestureKind::marking, p};
    m_lassoPoints.clear();
    if (m_tool == PaintToolKind::freeSelect)
        m_lassoPoints.push_back(p);
    notify();
}

void PaintDocument::dragSelectionGesture(PixelPoint p)
{
    if (!m_selectionGesture)
        return;
    const PixelRect old = m_selection.rect();
    if (m_selectionGesture->kind == GestureKind::moving) {
        m_selection.move(p.x - m_selectionGesture->point.x, p.y - m_selectionGesture->point.y);
        m_selectionGesture->point = p;
    } else if (m_tool == PaintToolKind::rectSelect) {
        m_selection.begin(SelectionShape::rectangular(rect(m_selectionGesture->point, p)), *m_canvas);
    } else {
        m_lassoPoints.push_back(p);
        m_selection.begin(SelectionShape::freeform(m_lassoPoints), *m_canvas);
    }
    reportOverlay(old.united(m_selection.rect()));
    Q_EMIT selectionRectChanged(m_selection.rect());
}

void PaintDocument::endSelectionGesture(PixelPoint p)
{
    dragSelectionGesture(p);
    m_selectionGesture.reset();
    m_lassoPoints.clear();
    reportOverlay(m_selection.finishMarking());
    if (!m_selection.floating())
        m_undo.commit();
    notify();
}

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

// Undo and redo.

bool PaintDocument::canUndo() const
{
    return m_pendingShape || m_undo.canUndo() || m_undo.hasPendingAction();
}

bool PaintDocument::canRedo() const
{
    if (m_pendingShape)
        return false;
    return PaintRules::canRedo(m_undo.canRedo(), m_undo.hasPendingAction(), m_selection.floating().has_value(),
                               m_undo.nextRedoIsFloating());
}

std::optional<QString> PaintDocument::undoLabel() const
{
    if (m_pendingShape)
        return m_pendingShape->kind.label();
    if (auto pending = m_undo.pendingLabel())
        return pending;
    return m_undo.undoLabel();
}

std::optional<QString> PaintDocument::undoActionName() const
{
    if (auto label = undoLabel())
        return localizedActionName(*label);
    return std::nullopt;
}

QString PaintDocument::localizedActionName(const QString& label)
{
    if (label.isEmpty())
        return label;
    const QString key = QStringLiteral("paint.action.") + label.left(1).toLower() + label.mid(1);
    const QString text = L::string(key);
    return text == key ? label : text;
}

void PaintDocument::abandoned()
{
    reportDamage(m_canvas->bounds(), false);
    notify();
}

void PaintDocument::applyFloating(const std::optional<FloatingSelection>& floating)
{
    const PixelRect old = m_selection.rect();
    if (floating) {
        if (!isSelection(m_tool))
            selectTool(PaintToolKind::rectSelect);
        m_selection.pasteFrom(floating->pixels, floating->rect);
    } else {
        m_selection.clear();
    }
    reportOverlay(old.united(m_selection.rect()));
    notify();
}

template <class Replacing, class Region>
void PaintDocument::stepPixels(bool replaces, Replacing replacing, Region region)
{
    if (replaces) {
        auto canvas = replacing();
        if (!canvas) {
            abandoned();
            return;
        }
        m_canvas = std::move(canvas);
        Q_EMIT canvasReplaced();
    } else {
        const auto restored = region();
        if (!restored) {
            abandoned();
            return;
        }
        reportDamage(*restored);
    }
    markChanged();
    notify();
}

void PaintDocument::performUndo()
{
    if (m_pendingShape) {
        if (!commitPendingShape()) {
            notify();
            return;
        }
    }
    if (const auto& floating = m_selection.floating()) {
        const bool open = m_undo.hasPendingAction();
        if (!(!open && m_undo.nextUndoIsFloating() && m_undo.nextUndoRestores(*floating))) {
            const PixelRect old = m_selection.rect();
            m_selection.clear();
            if (!open) {
                reportOverlay(old);
                notify();
                return;
            }
        }
    }
    if (!m_undo.hasPendingAction() && m_undo.nextUndoIsFloating()) {
        const auto change = m_undo.undoFloating();
        if (!change) {
            abandoned();
            return;
        }
        applyFloating(change->before);
        return;
    }
    const bool replaces = !m_undo.hasPendingAction() && m_undo.nextUndoIsReplacement();
    stepPixels(
        replaces, [this] { return m_undo.undoReplacing(m_canvas); },
        [this] { return m_undo.undoRegion(writableCanvas()); });
}

void PaintDocument::performRedo()
{
    if (m_pendingShape)
        return;
    if (m_undo.nextRedoIsFloating()) {
        const auto change = m_undo.redoFloating();
        if (!change) {
            abandoned();
            return;
        }
        applyFloating(change->after);
        return;
    }
    if (m_selection.floating()) {
        if (!m_undo.hasPendingAction())
            return;
        m_selection.clear();
    }
    stepPixels(
        m_undo.nextRedoIsReplacement(), [this] { return m_undo.redoReplacing(); },
        [this] { return m_undo.redoRegion(writableCanvas()); });
}

// Whole canvas.

std::shared_ptr<const Canvas> PaintDocument::sharedCanvas()
{
    m_sharedCanvas = m_canvas;
    return m_canvas;
}

Canvas& PaintDocument::writableCanvas()
{
    // A reader elsewhere still holds these pixels: the edit goes into a copy of its own.
    if (const std::shared_ptr<const Canvas> shared = m_sharedCanvas.lock(); shared && shared == m_canvas)
        m_canvas = std::make_shared<Canvas>(m_canvas->clone());
    return *m_canvas;
}

void PaintDocument::replaceCanvas(Canvas canvas, const QString& label)
{
    commitPendingShape();
    stampFloating();
    m_selection.clear();
    // The outgoing canvas is live no longer: its undo entry keeps it instead of a copy.
    std::shared_ptr<Canvas> before = std::exchange(m_canvas, std::make_shared<Canvas>(std::move(canvas)));
    m_undo.recordReplacement(std::move(before), label);
    markChanged();
    Q_EMIT canvasReplaced();
    notify();
}

bool PaintDocument::cropToSelection()
{
    const PixelRect selected = m_selection.rect();
    if (selected.width <= 0 || selected.height <= 0)
        return false;
    stampFloating();
    std::optional<Canvas> cropped = m_selection.croppedCanvas(*m_canvas, m_context.secondary);
    if (!cropped) {
        notify();
        return false;
    }
    replaceCanvas(std::move(*cropped), QStringLiteral("Crop"));
    return true;
}

QCoro::Task<bool> PaintDocument::transform(QString label, std::optional<PixelSize> targetSize, CanvasTransform apply,
                                           std::shared_ptr<const std::atomic<bool>> cancelled)
{
    const PixelSize from{m_canvas->width(), m_canvas->height()};
    if (!PaintRules::isLargeTransform(from, targetSize)) {
        replaceCanvas(apply(*m_canvas), label);
        co_return true;
    }
    QPointer<PaintDocument> self(this);
    // The worker reads the canvas itself, shared: an edit meanwhile goes into a copy. Canvases travel by pointer:
    // an awaited future hands out a copy of its value.
    auto job = runIo([source = sharedCanvas(), apply = std::move(apply)](std::stop_token) {
        return std::make_shared<Canvas>(apply(*source));
    });
    const std::shared_ptr<Canvas> result = co_await job.future();
    if (!self || (cancelled && cancelled->load()))
        co_return false;
    self->replaceCanvas(std::move(*result), label);
    co_return true;
}

void PaintDocument::rasterizeText(const QString& text, const PixelRect& in)
{
    const TextBox box(in, text, m_textOptions);
    const PixelRect changed =
        TextTool::rasterize(box, writableCanvas(), m_undo, m_context.primary, m_context.secondary, *m_textRenderer);
    if (changed.isEmpty())
        return;
    m_undo.commit();
    markChanged();
    reportDamage(changed, false);
    notify();
}

}  // namespace qv::paintapp
