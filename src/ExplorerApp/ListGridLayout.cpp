#include "ExplorerApp/ListGridLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ExplorerCore/ExplorerGridMetrics.h"

namespace qv::explorerapp {

namespace {

/// A floor that a NaN or a huge quotient cannot turn into an undefined cast.
qsizetype floorIndex(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? std::numeric_limits<qsizetype>::max() / 4 : -1;
    return qsizetype(std::clamp(std::floor(value), -1.0, double(std::numeric_limits<qsizetype>::max() / 4)));
}

}  // namespace

// ListColumnLayout

void ListColumnLayout::prepare(const QList<qsizetype>& sectionSizes, QSizeF visible)
{
    m_sections.clear();
    m_preparedVisibleSize = visible;
    const double available = visible.height() - (sectionInset.top() + headerHeight) - sectionInset.bottom();
    m_rowsPerColumn = qMax<qsizetype>(1, explorer::ExplorerGridMetrics::listRows(
                                             itemSize.height(), rowGap, std::isfinite(available) ? available : 0));
    const qsizetype rows = m_rowsPerColumn;
    const bool headers = headerHeight > 0;
    double x = sectionInset.left();
    double lastGap = 0;
    for (const qsizetype size : sectionSizes) {
        const qsizetype n = qMax<qsizetype>(0, size);
        const qsizetype columns = n == 0 ? 0 : (n + rows - 1) / rows;
        const double itemsWidth =
            columns == 0 ? 0 : double(columns) * itemSize.width() + double(columns - 1) * columnGap;
        const double width = headers && itemsWidth <= minimumHeaderWidth ? minimumHeaderWidth : itemsWidth;
        if (width > 0) {
            m_sections.append({x, columns, n, width});
            lastGap = headers ? sectionGap : columnGap;
            x += width + lastGap;
        } else {
            m_sections.append({x, 0, 0, 0});
        }
    }
    m_contentSize = QSizeF(qMax(visible.width(), x - lastGap + sectionInset.right()),
                           qMax(visible.height(), sectionInset.top() + headerHeight + double(rows) * itemSize.height()
                                                      + double(rows - 1) * rowGap + sectionInset.bottom()));
}

std::optional<QRectF> ListColumnLayout::itemFrame(qsizetype section, qsizetype item) const
{
    if (section < 0 || section >= m_sections.size() || item < 0 || item >= m_sections[section].items)
        return std::nullopt;
    const qsizetype rows = qMax<qsizetype>(1, m_rowsPerColumn);
    return QRectF(m_sections[section].originX + columnStep() * double(item / rows),
                  top() + rowStep() * double(item % rows), itemSize.width(), itemSize.height());
}

std::optional<QRectF> ListColumnLayout::headerFrame(qsizetype section) const
{
    if (headerHeight <= 0 || section < 0 || section >= m_sections.size() || m_sections[section].width <= 0)
        return std::nullopt;
    return QRectF(m_sections[section].originX, sectionInset.top(), m_sections[section].width, headerHeight);
}

QList<GridElement> ListColumnLayout::elements(const QRectF& rect) const
{
    QList<GridElement> out;
    const qsizetype rows = qMax<qsizetype>(1, m_rowsPerColumn);
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (section.width <= 0)
            continue;
        if (section.originX > rect.right())
            break;
        if (section.originX + section.width < rect.left())
            continue;
        if (const std::optional<QRectF> header = headerFrame(s); header && header->intersects(rect))
            out.append({GridElement::Kind::header, s, 0, *header});
        if (section.items == 0)
            continue;
        const qsizetype firstColumn = qMax<qsizetype>(0, floorIndex((rect.left() - section.originX) / columnStep()));
        const qsizetype lastColumn =
            qMin(section.columns - 1, floorIndex((rect.right() - section.originX) / columnStep()));
        const qsizetype firstRow = qMax<qsizetype>(0, floorIndex((rect.top() - top()) / rowStep()));
        const qsizetype lastRow = qMin(rows - 1, floorIndex((rect.bottom() - top()) / rowStep()));
        for (qsizetype column = firstColumn; column <= lastColumn; ++column)
            for (qsizetype row = firstRow; row <= lastRow; ++row) {
                const qsizetype item = column * rows + row;
                if (item >= section.items)
                    break;
                out.append({GridElement::Kind::item, s, item, *itemFrame(s, item)});
            }
    }
    return out;
}

std::optional<GridElement> ListColumnLayout::itemAt(QPointF p) const
{
    const qsizetype rows = qMax<qsizetype>(1, m_rowsPerColumn);
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (section.items == 0 || p.x() < section.originX || p.x() >= section.originX + section.width)
            continue;
        if (p.y() < top())
            return std::nullopt;
        const qsizetype column = floorIndex((p.x() - section.originX) / columnStep());
        const qsizetype row = floorIndex((p.y() - top()) / rowStep());
        if (row >= rows || column < 0 || row < 0)
            return std::nullopt;
        const qsizetype item = column * rows + row;
        if (item >= section.items)
            return std::nullopt;
        const QRectF frame = *itemFrame(s, item);
        if (!frame.contains(p))
            return std::nullopt;
        return GridElement{GridElement::Kind::item, s, item, frame};
    }
    return std::nullopt;
}

GridDropTarget ListColumnLayout::dropTarget(QPointF p) const
{
    if (const std::optional<GridElement> item = itemAt(p))
        return {item->section, item->item, true};
    for (qsizetype s = 0; s < m_sections.size(); ++s)
        if (m_sections[s].items > 0)
            return {s, 0, false};
    return {0, 0, false};
}

// GridFlowLayout

void GridFlowLayout::prepare(const QList<qsizetype>& sectionSizes, QSizeF visible)
{
    m_sections.clear();
    const qsizetype perRow = qMax<qsizetype>(1, columns);
    double y = 0;
    for (const qsizetype size : sectionSizes) {
        const qsizetype n = qMax<qsizetype>(0, size);
        const qsizetype rows = (n + perRow - 1) / perRow;
        const double items = rows == 0 ? 0 : double(rows) * itemSize.height() + double(rows - 1) * lineSpacing;
        const double height = headerHeight + sectionInset.top() + items + sectionInset.bottom();
        m_sections.append({y, rows, n, height});
        y += height;
    }
    m_width =
        sectionInset.left() + double(perRow) * itemSize.width() + double(perRow - 1) * spacing + sectionInset.right();
    m_contentSize = QSizeF(qMax(visible.width(), m_width), qMax(visible.height(), y));
}

std::optional<QRectF> GridFlowLayout::itemFrame(qsizetype section, qsizetype item) const
{
    if (section < 0 || section >= m_sections.size() || item < 0 || item >= m_sections[section].items)
        return std::nullopt;
    const qsizetype perRow = qMax<qsizetype>(1, columns);
    return QRectF(sectionInset.left() + double(item % perRow) * (itemSize.width() + spacing),
                  itemsTop(m_sections[section]) + double(item / perRow) * (itemSize.height() + lineSpacing),
                  itemSize.width(), itemSize.height());
}

std::optional<QRectF> GridFlowLayout::headerFrame(qsizetype section) const
{
    if (headerHeight <= 0 || section < 0 || section >= m_sections.size())
        return std::nullopt;
    return QRectF(0, m_sections[section].originY, m_contentSize.width(), headerHeight);
}

QList<GridElement> GridFlowLayout::elements(const QRectF& rect) const
{
    QList<GridElement> out;
    const qsizetype perRow = qMax<qsizetype>(1, columns);
    const double rowStep = itemSize.height() + lineSpacing;
    const double columnStep = itemSize.width() + spacing;
    // Sections are ordered by y: a binary search finds the first one the rectangle reaches.
    const auto first = std::partition_point(m_sections.cbegin(), m_sections.cend(), [&](const Section& section) {
        return section.originY + section.height < rect.top();
    });
    for (auto it = first; it != m_sections.cend() && it->originY <= rect.bottom(); ++it) {
        const qsizetype s = qsizetype(it - m_sections.cbegin());
        if (const std::optional<QRectF> header = headerFrame(s); header && header->intersects(rect))
            out.append({GridElement::Kind::header, s, 0, *header});
        if (it->items == 0)
            continue;
        const double top = itemsTop(*it);
        const qsizetype firstRow = qMax<qsizetype>(0, floorIndex((rect.top() - top) / rowStep));
        const qsizetype lastRow = qMin(it->rows - 1, floorIndex((rect.bottom() - top) / rowStep));
        const qsizetype firstColumn = qMax<qsizetype>(0, floorIndex((rect.left() - sectionInset.left()) / columnStep));
        const qsizetype lastColumn = qMin(perRow - 1, floorIndex((rect.right() - sectionInset.left()) / columnStep));
        for (qsizetype row = firstRow; row <= lastRow; ++row)
            for (qsizetype column = firstColumn; column <= lastColumn; ++column) {
                const qsizetype item = row * perRow + column;
                if (item >= it->items)
                    break;
                const QRectF frame = *itemFrame(s, item);
                if (frame.intersects(rect))
                    out.append({GridElement::Kind::item, s, item, frame});
            }
    }
    return out;
}

std::optional<GridElement> GridFlowLayout::itemAt(QPointF p) const
{
    for (const GridElement& element : elements(QRectF(p, QSizeF(0.001, 0.001))))
        if (element.kind == GridElement::Kind::item && element.frame.contains(p))
            return element;
    return std::nullopt;
}

GridDropTarget GridFlowLayout::dropTarget(QPointF p) const
{
    if (const std::optional<GridElement> item = itemAt(p))
        return {item->section, item->item, true};
    for (qsizetype s = 0; s < m_sections.size(); ++s)
        if (m_sections[s].items > 0)
            return {s, 0, false};
    return {0, 0, false};
}

}  // namespace qv::explorerapp
