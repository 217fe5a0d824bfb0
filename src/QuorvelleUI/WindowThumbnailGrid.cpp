#include "QuorvelleUI/WindowThumbnailGrid.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/AccessibleButtonElement.h"
#include "QuorvelleUI/WindowThumbnailGridAccessible.h"

namespace qv::ui {

WindowThumbnailGrid::WindowThumbnailGrid(QWidget* parent) : QWidget(parent)
{
    WindowThumbnailGridAccessible::installFactory();
    setObjectName(QStringLiteral("windowThumbnailGrid"));
    m_ownName = L::string(QStringLiteral("thumbnail.grid"));
    setAccessibleName(m_ownName);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

WindowThumbnailGrid::~WindowThumbnailGrid()
{
    dropAccessibilityCache();
    m_cells.clear();
    trimAccessibilityTiles();
}

void WindowThumbnailGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // A panel lives as long as its module: its names follow the suite's language, the buttons' on their next reading.
    // A name its owner gave (an identifier) stays.
    if (accessibleName() == m_ownName) {
        m_ownName = L::string(QStringLiteral("thumbnail.grid"));
        setAccessibleName(m_ownName);
    }
    dropAccessibilityCache();
    update();
}

void WindowThumbnailGrid::setCells(QList<ThumbnailCell> cells)
{
    m_cells = std::move(cells);
    updateGeometry();
    reconciliarIndices();
    dropAccessibilityCache();
    trimAccessibilityTiles();
    update();
}

void WindowThumbnailGrid::setSelectedIndex(std::optional<qsizetype> index)
{
    const std::optional<qsizetype> previous = m_selectedIndex;
    m_selectedIndex = index;
    update();
    if (index != previous && isVisible())
        announceSelection(previous);
}

void WindowThumbnailGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announceSelection(std::nullopt);
}

void WindowThumbnailGrid::announceSelection(std::optional<qsizetype> previous)
{
    // Without a listener Qt drops the events: the items are not made for nothing.
    if (!QAccessible::isActive())
        return;
    const QList<QAccessibleInterface*> tiles = accessibilityChildren();
    if (previous && *previous < tiles.size()) {
        QAccessibleEvent left(tiles[*previous], QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&left);
    }
    if (!m_selectedIndex || *m_selectedIndex >= tiles.size())
        return;
    QAccessibleInterface* tile = tiles[*m_selectedIndex];
    QAccessibleEvent chosen(tile, QAccessible::SelectionAdd);
    QAccessible::updateAccessibility(&chosen);
    QAccessibleEvent focus(tile, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void WindowThumbnailGrid::setCellSize(QSizeF size)
{
    m_cellSize = size;
    updateGeometry();
    dropAccessibilityCache();
    update();
}

void WindowThumbnailGrid::setSpacing(qreal spacing)
{
    m_spacing = spacing;
    updateGeometry();
    dropAccessibilityCache();
    update();
}

void WindowThumbnailGrid::setMaxWidth(qreal width)
{
    m_maxWidth = width;
    updateGeometry();
    dropAccessibilityCache();
    update();
}

void WindowThumbnailGrid::setActions(ThumbnailActionSet actions)
{
    m_actions = std::move(actions);
    dropAccessibilityCache();
    update();
}

GridMetrics WindowThumbnailGrid::metrics() const
{
    return GridMetrics::compute(m_cells.size(), m_cellSize, m_spacing, m_maxWidth);
}

std::optional<QRectF> WindowThumbnailGrid::frameOfCell(qsizetype index) const
{
    return ThumbnailGridGeometry::frameOfCell(metrics(), m_spacing, m_cells.size(), index);
}

std::optional<qsizetype> WindowThumbnailGrid::indexAt(QPointF point) const
{
    return ThumbnailGridGeometry::indexAt(metrics(), m_spacing, m_cells.size(), point);
}

QList<ThumbnailGridGeometry::Button> WindowThumbnailGrid::actionButtonRects(const QRectF& cell) const
{
    return ThumbnailGridGeometry::actionButtonRects(cell, m_actions);
}

QSize WindowThumbnailGrid::sizeHint() const
{
    const QSizeF content = metrics().contentSize;
    return QSize(int(std::ceil(std::min<qreal>(content.width(), QWIDGETSIZE_MAX))),
                 int(std::ceil(std::min<qreal>(content.height(), QWIDGETSIZE_MAX))));
}

void WindowThumbnailGrid::reconciliarIndices()
{
    if (m_selectedIndex && *m_selectedIndex >= m_cells.size()) {
        m_selectedIndex.reset();
        update();
    }
    if (!isVisible()) {
        m_hoveredIndex.reset();
        return;
    }
    const std::optional<qsizetype> index = indexAt(QPointF(mapFromGlobal(QCursor::pos())));
    if (!index) {
        m_hoveredIndex.reset();
        return;
    }
    if (index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    Q_EMIT hovered(*index);
}

void WindowThumbnailGrid::pointerMoved(QPointF point)
{
    const std::optional<qsizetype> index = indexAt(point);
    if (index) {
        if (index == m_hoveredIndex)
            return;
        m_hoveredIndex = index;
        update();
        Q_EMIT hovered(*index);
        return;
    }
    if (m_hoveredIndex) {
        m_hoveredIndex.reset();
        update();
    }
}

void WindowThumbnailGrid::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(event->position());
}

void WindowThumbnailGrid::enterEvent(QEnterEvent* event)
{
    pointerMoved(event->position());
}

void WindowThumbnailGrid::leaveEvent(QEvent*)
{
    if (m_hoveredIndex) {
        m_hoveredIndex.reset();
        update();
    }
}

void WindowThumbnailGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    handleMouseDown(event->position());
}

void WindowThumbnailGrid::handleMouseDown(QPointF point)
{
    const std::optional<qsizetype> index = indexAt(point);
    if (!index)
        return;
    const ThumbnailCell& cell = m_cells[*index];
    if (index == m_hoveredIndex && cell.showsActions) {
        if (const std::optional<QRectF> rect = frameOfCell(*index)) {
            for (const auto& button : actionButtonRects(*rect)) {
                if (!button.rect.contains(point))
                    continue;
                if (cell.availableActions().contains(button.action))
                    Q_EMIT actionTriggered(button.action, *index);
                return;
            }
        }
    }
    Q_EMIT clicked(*index);
}

QList<QAccessibleInterface*> WindowThumbnailGrid::accessibilityChildren()
{
    while (m_accessibilityTiles.size() < m_cells.size()) {
        auto* tile = new WindowThumbnailTileAccessible(this, m_accessibilityTiles.size());
        QAccessible::registerAccessibleInterface(tile);
        m_accessibilityTiles.append(tile);
    }
    return m_accessibilityTiles;
}

void WindowThumbnailGrid::trimAccessibilityTiles()
{
    while (m_accessibilityTiles.size() > m_cells.size())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(m_accessibilityTiles.takeLast()));
}

QList<QAccessibleInterface*> WindowThumbnailGrid::accessibilityButtons(qsizetype index)
{
    if (!m_accessibilityButtons)
        m_accessibilityButtons = makeAccessibilityButtons();
    return index >= 0 && index < m_accessibilityButtons->size() ? (*m_accessibilityButtons)[index]
                                                                : QList<QAccessibleInterface*>();
}

QList<QList<QAccessibleInterface*>> WindowThumbnailGrid::makeAccessibilityButtons()
{
    QList<QList<QAccessibleInterface*>> perCell(m_cells.size());
    const GridMetrics m = metrics();
    if (m.columns <= 0)
        return perCell;
    const QList<QAccessibleInterface*> tiles = accessibilityChildren();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const ThumbnailCell& cell = m_cells[i];
        if (!cell.showsActions)
            continue;
        const std::optional<QRectF> frame = frameOfCell(i);
        if (!frame)
            continue;
        const ThumbnailActionSet available = cell.availableActions();
        for (const auto& button : actionButtonRects(*frame)) {
            QPointer<WindowThumbnailGrid> self(this);
            const ThumbnailAction action = button.action;
            const QRectF rect = button.rect;
            auto press = [self, action, i] {
                if (self)
                    Q_EMIT self->actionTriggered(action, i);
            };
            auto screenFrame = [self, rect]() -> QRect {
                if (!self || !self->isVisible())
                    return {};
                const QRect local = rect.toAlignedRect();
                return QRect(self->mapToGlobal(local.topLeft()), local.size());
            };
            auto* element = new AccessibleButtonElement(
                this, {L::string(ThumbnailActions::labelKey(action)), {}, cell.title},
                [enabled = available.contains(action)] { return enabled; }, std::move(press), std::move(screenFrame));
            element->setParentElement(QAccessible::uniqueId(tiles[i]));
            QAccessible::registerAccessibleInterface(element);
            perCell[i].append(element);
        }
    }
    return perCell;
}

void WindowThumbnailGrid::dropAccessibilityCache()
{
    if (!m_accessibilityButtons)
        return;
    const QList<QList<QAccessibleInterface*>> perCell = *m_accessibilityButtons;
    m_accessibilityButtons.reset();
    for (const QList<QAccessibleInterface*>& elements : perCell)
        for (QAccessibleInterface* element : elements)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
}

}  // namespace qv::ui

#include "moc_WindowThumbnailGrid.cpp"
