#include "Snap/LayoutEditorCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Snap/Grid.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

using ui::SystemColor;
using ui::SystemPalette;

namespace {

constexpr int removeButtonSize = 16;
constexpr int removeButtonMargin = 4;
// A grid outside the editor's limits comes only from a stored layout; its lines are not worth drawing one by one.
constexpr qint64 mostLinesDrawn = 1000;

/// The index of a cell along one axis of `count` parts each `part` long, clamped into the grid.
qint64 partAt(double position, double part, qint64 count)
{
    double index = part > 0 ? std::trunc(position / part) : 0.0;
    if (!std::isfinite(index))
        index = 0.0;
    const double last = double(std::max<qint64>(count - 1, 0));
    return qint64(std::clamp(index, 0.0, last));
}

}  // namespace

LayoutEditorCanvas::LayoutEditorCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("snap.editor.canvas"));
    setAccessibleName(L::string(QStringLiteral("snap.editor.hint")));
    setMinimumHeight(canvasHeight);
    setMaximumHeight(canvasHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LayoutEditorCanvas::sizeHint() const
{
    return {388, canvasHeight};
}

QSize LayoutEditorCanvas::minimumSizeHint() const
{
    return {120, canvasHeight};
}

void LayoutEditorCanvas::setState(const EditorState& state)
{
    const bool rectanglesChanged = state.rectangles() != m_state.rectangles() || state.grid() != m_state.grid();
    m_state = state;
    if (rectanglesChanged)
        rebuildRemoveButtons();
    update();
}

QColor LayoutEditorCanvas::fill(qsizetype index)
{
    static constexpr std::array colours{SystemColor::blue,   SystemColor::green, SystemColor::orange,
                                        SystemColor::purple, SystemColor::pink,  SystemColor::teal};
    return SystemPalette::color(colours[size_t(index % qsizetype(colours.size()))]);
}

Cell LayoutEditorCanvas::cellAt(const QPointF& point) const
{
    const Grid& grid = m_state.grid();
    const double w = width();
    const double h = height();
    return Cell{partAt(point.x(), grid.columns != 0 ? w / double(grid.columns) : 0.0, grid.columns),
                partAt(point.y(), grid.rows != 0 ? h / double(grid.rows) : 0.0, grid.rows)};
}

QRectF LayoutEditorCanvas::frameOf(const Cell& from, const Cell& to) const
{
    return m_state.grid().zone(from, to).rect(QRectF(QPointF(), QSizeF(size())), 1.0);
}

std::optional<QRectF> LayoutEditorCanvas::dragPreviewFrame() const
{
    if (!m_dragOrigin || !m_dragCurrent)
        return std::nullopt;
    return frameOf(*m_dragOrigin, *m_dragCurrent);
}

bool LayoutEditorCanvas::onPainted(const QPointF& point) const
{
    const auto& rectangles = m_state.rectangles();
    return std::any_of(rectangles.begin(), rectangles.end(), [&](const EditorState::Rectangle& rectangle) {
        return windowkit::geometry::containsPointInclusive(frameOf(rectangle.first, rectangle.second), point);
    });
}

void LayoutEditorCanvas::mousePressEvent(QMouseEvent* event)
{
    // The painted rectangles take the pointer themselves: a paint can only start on free canvas.
    if (event->button() != Qt::LeftButton || onPainted(event->position())) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_dragOrigin = cellAt(event->position());
    m_dragCurrent = m_dragOrigin;
    update();
}

void LayoutEditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const Cell current = cellAt(event->position());
    if (current != m_dragCurrent) {
        m_dragCurrent = current;
        update();
    }
}

void LayoutEditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    const Cell origin = m_dragOrigin.value_or(cellAt(event->position()));
    const Cell target = cellAt(event->position());
    m_dragging = false;
    m_dragOrigin.reset();
    m_dragCurrent.reset();
    update();
    Q_EMIT paintRequested(origin, target);
}

void LayoutEditorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRemoveButtons();
}

void LayoutEditorCanvas::rebuildRemoveButtons()
{
    for (QToolButton* button : std::as_const(m_removeButtons)) {
        // The press that removed a rectangle may still be running inside its button.
        button->setObjectName(QString());
        button->hide();
        button->deleteLater();
    }
    m_removeButtons.clear();
    const QString remove = L::string(QStringLiteral("snap.editor.remove"));
    const auto& rectangles = m_state.rectangles();
    for (qsizetype k = 0; k < rectangles.size(); ++k) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("snap.editor.remove.%1").arg(k));
        button->setAccessibleName(remove);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        setRerurToolTip(button, remove);
        QPixmap image(QSize(removeButtonSize, removeButtonSize) * devicePixelRatioF());
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ui::SymbolImages::draw(painter, QStringLiteral("xmark.circle.fill"),
                               QPointF(removeButtonSize / 2.0, removeButtonSize / 2.0), removeButtonSize, fill(k));
        painter.end();
        button->setIcon(QIcon(image));
        button->setIconSize(QSize(removeButtonSize, removeButtonSize));
        const Cell first = rectangles[k].first;
        connect(button, &QToolButton::clicked, this, [this, first] { Q_EMIT removeRequested(first); });
        m_removeButtons.append(button);
        button->show();
    }
    placeRemoveButtons();
}

void LayoutEditorCanvas::placeRemoveButtons()
{
    const auto& rectangles = m_state.rectangles();
    for (qsizetype k = 0; k < m_removeButtons.size() && k < rectangles.size(); ++k) {
        const QRectF frame = frameOf(rectangles[k].first, rectangles[k].second);
        m_removeButtons[k]->setGeometry(int(frame.right()) - removeButtonMargin - removeButtonSize,
                                        int(frame.top()) + removeButtonMargin, removeButtonSize, removeButtonSize);
    }
}

void LayoutEditorCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Grid& grid = m_state.grid();
    const double w = width();
    const double h = height();

    if (grid.columns >= 1 && grid.rows >= 1 && grid.columns <= mostLinesDrawn && grid.rows <= mostLinesDrawn) {
        QPainterPath lines;
        for (qint64 i = 0; i <= grid.columns; ++i) {
            const double x = w * double(i) / double(grid.columns);
            lines.moveTo(x, 0);
            lines.lineTo(x, h);
        }
        for (qint64 j = 0; j <= grid.rows; ++j) {
            const double y = h * double(j) / double(grid.rows);
            lines.moveTo(0, y);
            lines.lineTo(w, y);
        }
        painter.strokePath(lines, QPen(SystemPalette::color(SystemColor::secondaryLabel), 1));
    }

    const auto& rectangles = m_state.rectangles();
    for (qsizetype k = 0; k < rectangles.size(); ++k) {
        const QRectF frame = frameOf(rectangles[k].first, rectangles[k].second);
        const QColor colour = fill(k);
        QColor body = colour;
        body.setAlphaF(0.35f);
        QPainterPath shape;
        shape.addRoundedRect(frame, 4, 4);
        painter.fillPath(shape, body);
        // Stroked inside the edge, as the shape's own border.
        QPainterPath edge;
        edge.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter.strokePath(edge, QPen(colour, 1));
    }

    if (const auto preview = dragPreviewFrame()) {
        QPen dashed(SystemPalette::color(SystemColor::label), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt counts dashes in pen widths.
        dashed.setDashPattern({2.0, 1.5});
        dashed.setMiterLimit(10);
        QPainterPath outline;
        outline.addRoundedRect(preview->adjusted(1, 1, -1, -1), 3, 3);
        painter.strokePath(outline, dashed);
    }
}

}  // namespace qv::snap

#include "moc_LayoutEditorCanvas.cpp"
