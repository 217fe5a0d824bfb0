#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "Snap/Cell.h"
#include "Snap/EditorState.h"

class QToolButton;

namespace qv::snap {

/// The custom-layout editor's drawing surface: the grid's lines, the painted rectangles with their remove
/// buttons, and the dashed outline of the rectangle being dragged. It shows the state it is given and reports
/// what the pointer did; the editor owns the state. A paint starts only off the painted rectangles; a plain
/// click counts as a drag, and a drag beyond the edge keeps the nearest edge cell.
class LayoutEditorCanvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int canvasHeight = 240;

    explicit LayoutEditorCanvas(QWidget* parent = nullptr);

    void setState(const EditorState& state);
    const EditorState& state() const { return m_state; }
    /// The cell under a point of the canvas, clamped into the grid; row 0 is the top row.
    Cell cellAt(const QPointF& point) const;
    /// Where rectangle `from`–`to` is drawn: its zone in the canvas, 1 point in from every side.
    QRectF frameOf(const Cell& from, const Cell& to) const;
    /// The outline of the drag in progress, if any.
    std::optional<QRectF> dragPreviewFrame() const;
    /// The six rectangle colours, in order; rectangle k takes colour k mod 6.
    static QColor fill(qsizetype index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A drag ended: paint the rectangle between the two cells.
    void paintRequested(const qv::snap::Cell& origin, const qv::snap::Cell& target);
    /// The remove button of the rectangle holding `cell` was pressed.
    void removeRequested(const qv::snap::Cell& cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRemoveButtons();
    void placeRemoveButtons();
    bool onPainted(const QPointF& point) const;

    EditorState m_state{Grid{2, 1}};
    std::optional<Cell> m_dragOrigin;
    std::optional<Cell> m_dragCurrent;
    bool m_dragging = false;
    QList<QToolButton*> m_removeButtons;
};

}  // namespace qv::snap
