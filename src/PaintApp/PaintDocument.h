#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PixelImage.h"
#include "PaintCore/AirbrushTool.h"
#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/CurveTool.h"
#include "PaintCore/EllipseTool.h"
#include "PaintCore/EraserTool.h"
#include "PaintCore/EyedropperTool.h"
#include "PaintCore/FloatingTransform.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/ImageFormat.h"
#include "PaintCore/LineTool.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PencilTool.h"
#include "PaintCore/PendingShape.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/PolygonShapeTool.h"
#include "PaintCore/PolygonTool.h"
#include "PaintCore/RectangleTool.h"
#include "PaintCore/SelectionController.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/TextOptions.h"
#include "PaintCore/TexturedBrushTool.h"
#include "PaintCore/ToolContext.h"

class QTimer;

namespace qv::paint {
class TextRenderer;
}

namespace qv::paintapp {

/// What a paste did.
enum class PasteResult {
    pasted,
    /// The image's pixels did not match its size.
    pixelMismatch,
    /// The canvas would have to grow past the image limits; nothing changed.
    tooLarge,
};

/// The one open image of the paint window: canvas, undo history, selection, file identity, drawing settings and
/// one instance of every tool. Pointer gestures and edit operations become pixel changes here; what must be
/// repainted goes out as signals. It never draws and holds no widget. Main thread only.
class PaintDocument final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 undoByteLimit = paint::PaintUndoStack::defaultByteLimit;
    /// The airbrush sprays 20 times a second while held still.
    static constexpr int airbrushIntervalMs = 50;

    /// `textRenderer` draws glyphs for rasterizeText() and must outlive the document.
    PaintDocument(paint::Canvas canvas, qint64 undoLevels, const paint::TextRenderer& textRenderer,
                  QObject* parent = nullptr);
    ~PaintDocument() override;

    const paint::Canvas& canvas() const { return *m_canvas; }
    /// The canvas itself for a reader on another thread, not copied: it stays as it is while the reader holds it,
    /// and an edit meanwhile goes into a copy that becomes the document's canvas.
    std::shared_ptr<const paint::Canvas> sharedCanvas();
    /// What draws its text, for a document that replaces this one.
    const paint::TextRenderer& textRenderer() const { return *m_textRenderer; }
    const paint::PaintUndoStack& undoStack() const { return m_undo; }
    const paint::SelectionController& selection() const { return m_selection; }

    // File identity.
    const std::optional<QUrl>& fileUrl() const { return m_fileUrl; }
    paint::ImageFormat format() const { return m_format; }
    void setFile(const QUrl& url, paint::ImageFormat format);
    const std::optional<image::ImageMetadata>& sourceMetadata() const { return m_sourceMetadata; }
    void setSourceMetadata(std::optional<image::ImageMetadata> metadata) { m_sourceMetadata = std::move(metadata); }
    /// Also true while a shape is pending or a curve or polygon is being built: unsaved work before it reaches
    /// the pixels.
    bool isDirty() const;
    void clearDirty() { m_dirty = false; }
    /// Counts as changed without a change to its pixels (an image dropped in that was never saved).
    void markAsChanged() { markChanged(); }
    qint64 generation() const { return m_generation; }

    // Tools and drawing settings.
    paint::PaintToolKind tool() const { return m_tool; }
    void selectTool(paint::PaintToolKind kind);
    void selectShape(paint::ShapeKind kind);
    void selectBrush(paint::BrushKind kind);
    paint::ShapeKind galleryShape() const { return m_polygonShape.kind(); }
    paint::BrushKind texturedBrushKind() const { return m_texturedBrush.kind(); }
    const paint::ToolContext& context() const { return m_context; }
    void setContext(const paint::ToolContext& context);
    paint::ShapeFill shapeFill() const { return m_shapeFill; }
    void setShapeFill(paint::ShapeFill fill);
    const paint::TextOptions& textOptions() const { return m_textOptions; }
    void setTextOptions(const paint::TextOptions& options) { m_textOptions = options; }
    void screenColorPicked(paint::RGBA color, bool secondary);

    // Pointer gestures in canvas pixels.
    void mouseDown(paint::PixelPoint p, bool secondaryButton, int clickCount);
    void mouseDragged(paint::PixelPoint p);
    void mouseUp(paint::PixelPoint p);
    std::optional<paint::PixelPoint> shapeAnchor() const;
    std::optional<paint::ShapePreview> preview() const;
    std::optional<paint::ShapePreviewColors> previewColors() const;
    const std::optional<paint::PendingShape>& pendingShape() const { return m_pendingShape; }
    bool hasPendingCancelable() const;
    void cancelPending();
    void closePending();
    bool commitPendingShape();
    void updatePendingShape(const paint::PendingShape& shape);
    static paint::PixelRect rect(paint::PixelPoint from, paint::PixelPoint to);

    /// Whether the airbrush repeat is running; its ticks arrive through airbrushTick().
    bool isAirbrushRunning() const;
    /// One repeat of a held airbrush: a spray at the last pointer position while the airbrush is tracked.
    void airbrushTick();

    // Selection.
    enum class GestureKind { marking, moving };
    /// A running selection-tool gesture: marking from its origin, or moving with its last point.
    struct SelectionGesture {
        GestureKind kind = GestureKind::marking;
        paint::PixelPoint point;
    };
    const std::optional<SelectionGesture>& selectionGesture() const { return m_selectionGesture; }
    bool liftForEditing();
    void stampFloating();
    void moveFloating(qint64 dx, qint64 dy);
    void endSelectionResize(const paint::PixelRect& to);
    void transformSelection(const QString& label, const paint::FloatingTransform& transform);
    void selectAll();
    void deleteSelection();
    void invertSelection();
    void setSelectionTransparent(bool transparent);
    PasteResult paste(const image::PixelImage& image, paint::PixelPoint at);
    /// The selection's pixels as PNG for the clipboard, the floating ones while floating and a free-form
    /// outline's outside transparent; none without a selection.
    std::optional<QByteArray> selectionPngData(const paint::PngEncoder& encoder);

    // Undo.
    bool canUndo() const;
    bool canRedo() const;
    std::optional<QString> undoActionName() const;
    /// The raw label undoActionName() localizes.
    std::optional<QString> undoLabel() const;
    void performUndo();
    void performRedo();
    /// The text of "paint.action." plus the label with its first letter lower-cased, or the label itself.
    static QString localizedActionName(const QString& label);

    // Whole canvas and text.
    void replaceCanvas(paint::Canvas canvas, const QString& label);
    /// Replaces the canvas by the selection's rectangle under "Crop", pixels outside a free-form outline in the
    /// secondary colour; a floating selection is stamped first. False (nothing changed) without a selection.
    bool cropToSelection();
    using CanvasTransform = std::function<paint::Canvas(const paint::Canvas&)>;
    /// Replaces the canvas by `apply`'s result as one undo step. Above the large-transform threshold `apply`
    /// runs on a snapshot on the I/O pool, so it must capture values only. When `cancelled` is set after the
    /// wait the result is dropped and nothing changes. Answers whether the canvas was replaced.
    QCoro::Task<bool> transform(QString label, std::optional<paint::PixelSize> targetSize, CanvasTransform apply,
                                std::shared_ptr<const std::atomic<bool>> cancelled = {});
    void rasterizeText(const QString& text, const paint::PixelRect& in);

    /// Runs the selection-frame reconciliation and announces the state.
    void notify();

Q_SIGNALS:
    void damage(const qv::paint::PixelRect& rect);
    void overlayChanged(const qv::paint::PixelRect& rect);
    void selectionRectChanged(const qv::paint::PixelRect& rect);
    void canvasReplaced();
    void stateChanged();
    void colorPicked(qv::paint::RGBA color, bool secondary);

private:
    struct DeferredDown {
        paint::PixelPoint point;
        bool secondaryButton = false;
    };

    paint::Tool* activeTool();
    const paint::Tool* activeTool() const;
    void handle(const paint::ToolEvent& event);
    void reportDamage(const paint::PixelRect& r, bool padded = true);
    void reportOverlay(const paint::PixelRect& r);
    void markChanged();
    void copyFillIntoTools();
    void beginSelectionGesture(paint::PixelPoint p);
    void dragSelectionGesture(paint::PixelPoint p);
    void endSelectionGesture(paint::PixelPoint p);
    void finishPolygon();
    void discardPendingShape();
    void startAirbrush(paint::PixelPoint p);
    void stopAirbrush();
    void applyFloating(const std::optional<paint::FloatingSelection>& floating);
    // One undo or redo step of pixels: the canvas `replacing` gives put in place of this one, or the region
    // `region` restored in it.
    template <class Replacing, class Region>
    void stepPixels(bool replaces, Replacing replacing, Region region);
    void abandoned();
    void returnFromEyedropper();

    /// The canvas for an edit: a copy of it first while a reader shares it.
    paint::Canvas& writableCanvas();

    std::shared_ptr<paint::Canvas> m_canvas;
    std::weak_ptr<const paint::Canvas> m_sharedCanvas;
    paint::PaintUndoStack m_undo;
    paint::SelectionController m_selection;
    std::optional<QUrl> m_fileUrl;
    paint::ImageFormat m_format = paint::ImageFormat::png;
    std::optional<image::ImageMetadata> m_sourceMetadata;
    bool m_dirty = false;
    qint64 m_generation = 0;
    paint::ToolContext m_context;
    paint::ShapeFill m_shapeFill = paint::ShapeFill::outline;
    paint::PaintToolKind m_tool = paint::PaintToolKind::pencil;
    std::optional<paint::PendingShape> m_pendingShape;

    paint::PencilTool m_pencil;
    paint::BrushTool m_brush;
    paint::EraserTool m_eraser;
    paint::FloodFillTool m_bucket;
    paint::EyedropperTool m_eyedropper;
    paint::LineTool m_line;
    paint::RectangleTool m_rectangle;
    paint::EllipseTool m_ellipse;
    paint::CurveTool m_curve;
    paint::PolygonTool m_polygon;
    paint::PolygonShapeTool m_polygonShape{paint::ShapeKind::triangle};
    paint::AirbrushTool m_airbrush;
    paint::TexturedBrushTool m_texturedBrush{paint::BrushKind::calligraphy1};

    QTimer* m_airbrushTimer = nullptr;
    paint::PixelPoint m_airbrushPoint;
    bool m_isTracking = false;
    std::optional<DeferredDown> m_deferredDown;
    std::optional<SelectionGesture> m_selectionGesture;
    std::vector<paint::PixelPoint> m_lassoPoints;
    std::optional<paint::PaintToolKind> m_toolBeforeEyedropper;
    bool m_eyedropperPicked = false;
    paint::TextOptions m_textOptions;
    paint::PixelRect m_announcedSelectionFrame;
    const paint::TextRenderer* m_textRenderer;
};

}  // namespace qv::paintapp
