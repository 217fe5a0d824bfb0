#pragma once

#include <optional>

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qv::explorerapp {

/// One painted piece of the grid: an item (section, item) or the header of a section.
struct GridElement {
    enum class Kind { item, header };
    Kind kind = Kind::item;
    qsizetype section = 0;
    qsizetype item = 0;
    QRectF frame;
    bool operator==(const GridElement&) const = default;
};

/// Where a drop lands: onto an item, or before item 0 of a section (the shown folder; no gap is drawn).
struct GridDropTarget {
    qsizetype section = 0;
    qsizetype item = 0;
    bool onItem = false;
    bool operator==(const GridDropTarget&) const = default;
};

/// The `list` view mode: names run top to bottom in columns that continue to the right, each group its own block
/// of columns under its header. Plain arithmetic in the grid's content coordinates (y downwards), so qvctl and the
/// tests compute it without a display.
class ListColumnLayout final {
public:
    struct Section {
        double originX = 0;
        qsizetype columns = 0;
        qsizetype items = 0;
        /// 0 for a group that takes no space.
        double width = 0;
        bool operator==(const Section&) const = default;
    };
    static constexpr double sectionGap = 24;
    static constexpr double minimumHeaderWidth = 120;

    QSizeF itemSize{148, 20};
    double rowGap = 0;
    double columnGap = 4;
    /// 0: no headers.
    double headerHeight = 0;
    QMarginsF sectionInset;

    /// Recomputes rows per column, sections and content size for groups of `sectionSizes` items in `visible`.
    void prepare(const QList<qsizetype>& sectionSizes, QSizeF visible);
    /// Scrolling never relayouts; a change of the visible area does.
    bool needsPrepare(QSizeF visible) const { return visible != m_preparedVisibleSize; }

    qsizetype rowsPerColumn() const { return m_rowsPerColumn; }
    const QList<Section>& sections() const { return m_sections; }
    QSizeF contentSize() const { return m_contentSize; }

    std::optional<QRectF> itemFrame(qsizetype section, qsizetype item) const;
    std::optional<QRectF> headerFrame(qsizetype section) const;
    /// Headers and items meeting `rect`, section by section, column by column.
    QList<GridElement> elements(const QRectF& rect) const;
    /// The item whose frame holds `point`; none in the gaps, headers and empty space.
    std::optional<GridElement> itemAt(QPointF point) const;
    GridDropTarget dropTarget(QPointF point) const;

private:
    double top() const { return sectionInset.top() + headerHeight; }
    double columnStep() const { return itemSize.width() + columnGap; }
    double rowStep() const { return itemSize.height() + rowGap; }

    qsizetype m_rowsPerColumn = 1;
    QList<Section> m_sections;
    QSizeF m_contentSize;
    QSizeF m_preparedVisibleSize;
};

/// Every grid mode but `list`: wrapping rows of equal items, each group starting a new block under its header,
/// with the section inset around each group's items.
class GridFlowLayout final {
public:
    struct Section {
        double originY = 0;
        qsizetype rows = 0;
        qsizetype items = 0;
        double height = 0;
        bool operator==(const Section&) const = default;
    };

    QSizeF itemSize{128, 104};
    double spacing = 8;
    double lineSpacing = 8;
    qsizetype columns = 1;
    double headerHeight = 0;
    QMarginsF sectionInset{8, 8, 8, 8};

    void prepare(const QList<qsizetype>& sectionSizes, QSizeF visible);

    const QList<Section>& sections() const { return m_sections; }
    QSizeF contentSize() const { return m_contentSize; }

    std::optional<QRectF> itemFrame(qsizetype section, qsizetype item) const;
    std::optional<QRectF> headerFrame(qsizetype section) const;
    QList<GridElement> elements(const QRectF& rect) const;
    std::optional<GridElement> itemAt(QPointF point) const;
    GridDropTarget dropTarget(QPointF point) const;

private:
    double itemsTop(const Section& section) const { return section.originY + headerHeight + sectionInset.top(); }

    QList<Section> m_sections;
    QSizeF m_contentSize;
    double m_width = 0;
};

}  // namespace qv::explorerapp
