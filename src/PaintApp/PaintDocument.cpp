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

#include "moc_PaintDocument.cpp"
