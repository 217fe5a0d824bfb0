#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "PaintCore/CanvasHandle.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/CompositeLedger.h"
#include "PaintCore/FloatingImageCache.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/PendingShape.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/SelectionHandle.h"
#include "PaintCore/TextBoxFrame.h"
#include "PaintCore/ZoomLevel.h"

class QMenu;
#include <QScrollArea>
class QPlainTextEdit;

namespace qv::paint {
class Canvas;
}

namespace qv::paintapp {

class PaintDocument;
class TextBoxFrameView;

/// Shows the document's canvas at a zoom with everything that floats above the pixels, and turns pointer and
/// key events into document calls. Qt logical pixels are points; the device pixel ratio is the backing scale, so
/// one canvas pixel is zoom ÷ 1000 ÷ backing scale points wide and the canvas's top-left pixel lies at (0, 0).
///
/// Frames draw straight from the canvas's bytes (no display copy of the picture: a large one would double the
/// memory and the time to open it) and repaint only the rectangles the document reported as damage; overlay
/// changes repaint the same way. The view only reads the
/// document; its reports arrive as signals. Main thread only.
class CanvasView final : public QWidget {
    Q_OBJECT
public:
    /// Pixels the view grows beyond the canvas on the right and at the bottom, in points.
    static constexpr double margin = 8;

    /// `document` must outlive the view.
    explicit CanvasView(PaintDocument* document, QWidget* parent = nullptr);
    ~CanvasView() override;

    PaintDocument* document() const { return m_document; }

    paint::ZoomLevel zoom() const { return m_zoom; }
    void setZoom(paint::ZoomLevel zoom);
    double backingScale() const { return m_backingScale; }
    /// Takes a new device pixel ratio and keeps the canvas point at the centre of the visible area in place.
    void adoptBackingScale(double scale);
    /// The scroll area that shows this view, whose visible centre a new backing scale keeps.
    /// Also stops the background fill the scroll area turned on: the viewport behind paints the same colour, and
    /// only where it shows, while the view's own fill would cover the whole canvas size for every frame drawn
    /// off screen.
    void setScrollArea(QScrollArea* area)
    {
        m_scrollArea = area;
        setAutoFillBackground(false);
    }
    paint::CanvasScale scale() const { return {m_zoom, m_backingScale}; }

    bool showsGridLines() const { return m_showsGridLines; }
    void setShowsGridLines(bool shows);
    bool snapsToGrid() const { return m_snapsToGrid; }
    void setSnapsToGrid(bool snaps) { m_snapsToGrid = snaps; }
    const paint::GridSpacing& gridSpacing() const { return m_gridSpacing; }
    void setGridSpacing(const paint::GridSpacing& spacing);

    /// The canvas in view points.
    QRectF canvasFrame() const;
    /// The canvas (or a larger canvas-resize preview) in points plus the margin.
    QSize sizeHint() const override;

    /// What the frames copied and redrew so far.
    const paint::CompositeLedger& ledger() const { return m_ledger; }
    /// How many times the floating selection's image was built.
    qint64 floatingImageBuilds() const { return m_floatingCache.builds(); }

    /// The canvas's own bytes seen as an image (straight RGBA), no copy, valid while the canvas keeps its buffer;
    /// Qt premultiplies what a frame draws of it. Null when the canvas is too large to be an image.
    static QImage canvasImage(const paint::Canvas& canvas);
    /// What the last frame drew from: the canvas's bytes themselves; null before the first frame and after the
    /// canvas was replaced.
    const QImage& drawnImage() const { return m_composite; }

    /// An image of straight-alpha RGBA bytes, rows top-down; none for a size below 1 or too few bytes.
    static std::optional<QImage> image(const std::uint8_t* data, qint64 byteCount, qint64 width, qint64 height);
    /// The canvas pixels of the rectangle clipped to the canvas; none when that is empty.
    static std::optional<QImage> image(const paint::Canvas& canvas, const paint::PixelRect& rect);
    /// The floating pixels with those equal to `hidden` left transparent, as stamping leaves them out.
    static std::optional<QImage> floatingImage(const std::vector<paint::RGBA>& pixels, qint64 width, qint64 height,
                                               std::optional<paint::RGBA> hidden);

    // Input.
    bool isInputFrozen() const { return m_inputFrozen; }
    void setInputFrozen(bool frozen) { m_inputFrozen = frozen; }
    /// The last snapped and constrained canvas point of the running gesture; none between gestures.
    const std::optional<paint::PixelPoint>& gesturePoint() const { return m_gesturePoint; }
    /// Ends the running gesture at a point: a release, a recovered lost release, or input being frozen.
    void finishGesture(paint::PixelPoint point, bool stretching);
    /// Grid snapping of a canvas point for the current tool.
    paint::PixelPoint snapped(paint::PixelPoint point, paint::PaintRules::SelectionGesturePhase phase) const;
    /// Replaces the source of the currently pressed mouse buttons (the application's by default).
    void setPressedMouseButtons(std::function<Qt::MouseButtons()> source);
    /// Supplies the canvas context menu; the view shows what it answers and never keeps it.
    void setContextMenuProvider(std::function<QMenu*()> provider);
    void showContextMenuFromKeyboard();
    /// Where the keyboard's context menu opens, in view points.
    QPoint contextMenuAnchor() const;
    /// Whether a screen colour sample waits for the release, and for which button.
    const std::optional<bool>& pendingScreenSample() const { return m_pendingScreenSample; }

    // Handles.
    /// What lies under the pointer: a canvas or selection handle, the text box frame or the pending shape.
    struct Handle {
        std::variant<paint::CanvasHandle, paint::SelectionHandle, paint::TextBoxFrame::Hit, paint::PendingShape::Hit>
            value;
        bool operator==(const Handle&) const = default;
    };
    /// The handle under a view point; the text box first, then the pending shape, the selection, the canvas.
    std::optional<Handle> handle(QPointF point) const;
    /// The cursor of a handle, open or closed hand depending on the running drag.
    Qt::CursorShape cursorShape(const Handle& handle) const;
    /// The canvas size the running canvas-handle drag proposes.
    const std::optional<paint::PixelSize>& previewSize() const { return m_previewSize; }

    // In-place text.
    bool isEditingText() const;
    /// The open editor; null while no text is edited.
    QPlainTextEdit* textEditor() const;
    /// The text box in canvas pixels while editing.
    const paint::PixelRect& textRect() const { return m_textRect; }
    /// Closes the editor, drawing its text into the canvas as one step unless cancelling.
    void commitText(bool cancelling);
    /// Opens the editor on a rectangle clipped to the canvas, when it is larger than 4 × 4 pixels.
    void openTextEditor(const paint::PixelRect& rect);
    /// Styles the editor from the document's text options and colours.
    void applyTextOptions();
    /// Whether an Edit command acts on the text being edited instead of the image.
    bool textEditorTakes(paint::PaintCommand command) const;
    bool textEditorCanPerform(paint::PaintCommand command) const;
    /// Runs an Edit command in the editor; false when it takes none.
    bool forwardToTextEditor(paint::PaintCommand command);

Q_SIGNALS:
    /// The pointer's canvas pixel, or none outside the canvas.
    void cursorMoved(std::optional<qv::paint::PixelPoint> point);
    /// The zoom or backing scale changed the view size.
    void zoomChanged();
    void screenSampleRequested(bool secondary);
    /// Delete or Backspace with a selection: the Delete command.
    void deleteRequested();
    /// The canvas size a canvas-handle drag proposes; none when the drag ends.
    void canvasResizePreview(std::optional<qv::paint::PixelSize> size);
    void canvasResizeRequested(qv::paint::PixelSize size, bool stretching);
    void textEditingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CoalescingSaved {
        bool value = false;
    };
    struct HandleDrag {
        paint::CanvasHandle handle;
        QPointF start;
        paint::PixelSize size;
    };
    struct SelectionDrag {
        paint::SelectionHandle handle;
        QPointF start;
        paint::PixelRect rect;
    };
    struct ShapeDrag {
        paint::PendingShape::Hit hit;
        QPointF start;
        paint::PendingShape shape;
    };
    struct TextDrag {
        paint::TextBoxFrame::Hit hit;
        QPointF start;
        paint::PixelRect rect;
    };

    // Document reports.
    void invalidateCanvas(const paint::PixelRect& rect);
    void refreshOverlay(const paint::PixelRect& rect);
    void onCanvasReplaced();
    void updateAccessibleName();
    void zoomOrScaleChanged();
    QRect viewRectGrown(const paint::PixelRect& rect, double points) const;

    // Drawing.
    void applyFrameWork();
    void drawFloatingSelection(QPainter& painter);
    void drawPreview(QPainter& painter) const;
    void drawSelectionFrame(QPainter& painter) const;
    void drawTextDragFrame(QPainter& painter) const;
    void drawPixelGrid(QPainter& painter, const QRect& dirty) const;
    void drawPendingShapeFrame(QPainter& painter) const;
    void drawPendingShapeSquares(QPainter& painter, const QRect& dirty) const;
    static void drawHandleSquare(QPainter& painter, const QRectF& square);

    // Input.
    paint::PixelPoint canvasPoint(QPointF viewPoint) const;
    paint::PixelPoint constrained(paint::PixelPoint point, Qt::KeyboardModifiers modifiers) const;
    void begin(QMouseEvent* event, bool secondary);
    void rightPress(QMouseEvent* event);
    void drag(QMouseEvent* event);
    void release(QMouseEvent* event);
    void moved(QMouseEvent* event);
    void windowDeactivated();
    void saveCoalescing();
    void restoreCoalescing();
    int gridStep() const;

    // Handles and the in-place text box, which take presses before the tools.
    bool anyDragOpen() const;
    /// Starts a text-box or handle drag for the press; false when the press ends there.
    bool beginHandlePress(QPointF viewPoint, bool secondary);
    /// One step of an open handle or text-box drag; false when none is open.
    bool dragStep(QPointF viewPoint);
    /// Ends an open handle or text-box drag; false when none was open.
    bool finishHandleGesture(bool stretching);
    void updateCursor(QPointF viewPoint);
    void pointerLeft();
    QPointF pointerLocation() const;
    void setHandleCursor(const Handle& handle);
    void dragHandle(QPointF point);
    void dragSelectionHandle(QPointF point);
    void dragShapeFrame(QPointF point);
    void dragTextFrame(QPointF point);
    void endHandleDrag(bool stretching);
    void endSelectionDrag();
    void endShapeDrag();
    void endTextDrag();
    void refreshPreviewFrame(const QRectF& from, const QRectF& to, bool first);
    /// Every strip counts one overlay redraw.
    void invalidateStrip(const QRectF& strip);
    void drawCanvasHandles(QPainter& painter, const QRect& dirty) const;
    void drawSelectionHandles(QPainter& painter, const QRect& dirty) const;
    static void strokeDashedFrame(QPainter& painter, const QRectF& rect);
    QFont editorFont() const;
    /// Moves the dashed rectangle being dragged out with the text tool, or clears it.
    void updateTextDrag(std::optional<paint::PixelPoint> to);
    void layoutTextBox();
    /// Invalidates the four thin edges of a frame given in view points.
    void refreshFrameEdges(const QRectF& frame);

    PaintDocument* m_document;
    paint::ZoomLevel m_zoom = paint::ZoomLevel::normal();
    double m_backingScale = 1;
    QPointer<QScrollArea> m_scrollArea;
    bool m_showsGridLines = false;
    bool m_snapsToGrid = false;
    paint::GridSpacing m_gridSpacing = paint::GridSpacing::automatic();

    std::optional<bool> m_pendingScreenSample;
    bool m_inputFrozen = false;
    std::optional<paint::PixelPoint> m_gesturePoint;
    std::function<Qt::MouseButtons()> m_pressedMouseButtons;
    std::function<QMenu*()> m_contextMenuProvider;
    std::optional<CoalescingSaved> m_coalescingBeforeStroke;
    bool m_secondaryButton = false;
    std::optional<paint::PixelPoint> m_textOrigin;
    std::optional<paint::PixelRect> m_textDragRect;
    std::optional<HandleDrag> m_handleDrag;
    std::optional<paint::PixelSize> m_previewSize;
    std::optional<Handle> m_hoveredHandle;
    std::optional<SelectionDrag> m_selectionDrag;
    std::optional<paint::PixelRect> m_selectionPreview;
    std::optional<ShapeDrag> m_shapeDrag;
    std::optional<TextDrag> m_textDrag;
    paint::PixelRect m_textRect;
    /// Children of the view while text is edited in place.
    QPlainTextEdit* m_textEditor = nullptr;
    TextBoxFrameView* m_textFrameView = nullptr;

    /// The canvas's bytes as the last frame drew them; null until the first frame and after a canvas replacement.
    QImage m_composite;
    paint::CompositeLedger m_ledger;
    paint::FloatingImageCache<QImage> m_floatingCache;
};

}  // namespace qv::paintapp
