#include "ExplorerApp/ListGridView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QRubberBand>
#include <QScrollBar>

#include "ExplorerCore/CheckboxState.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/ItemTooltip.h"
#include "ExplorerCore/LongestName.h"
#include "ExplorerImageIO/ThumbnailStore.h"

namespace qv::explorerapp {

using explorer::ViewMode;

namespace {

/// Space kept around the items inside the scroll area, as the metrics expect it.
constexpr double kGridMargin = 16;
constexpr double kInset = 8;

}  // namespace

ListGridView::ListGridView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("explorer.list.grid"));
    viewport()->setObjectName(QStringLiteral("explorer.list.grid.items"));
    // The grid takes the keyboard as the table does, by click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listLayout.sectionInset = QMarginsF(kInset, kInset, kInset, kInset);
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->setObjectName(QStringLiteral("explorer.list.grid.marquee"));
    m_rubberBand->hide();
}

ListGridView::~ListGridView()
{
    for (Cell& cell : m_cells)
        recycle(cell);
}

QFont ListGridView::labelFont() const
{
    // The small system size: a step below the widget font, as the table's secondary texts.
    QFont font = this->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(6.0, font.pointSizeF() * 11.0 / 13.0));
    return font;
}

QString ListGridView::labelOf(const explorer::FileEntry& entry) const
{
    return explorer::DisplayName::onOneLine(m_source ? m_source->gridDisplayName(entry) : entry.name);
}

// Groups and selection

void ListGridView::apply(const QList<explorer::ItemGroup>& groups, bool grouped, const std::set<qint64>& selection)
{
    m_tooltipCache.clear();
    m_wrappedNames.clear();
    m_groups = groups;
    m_showsHeaders = grouped;
    noteSelection(selection);
    m_selected = selection;
    std::vector<qint64> sizes;
    sizes.reserve(size_t(groups.size()));
    for (const explorer::ItemGroup& group : groups)
        sizes.push_back(group.entries.size());
    m_sections = explorer::SectionIndex(sizes);
    m_listLayoutValid = false;
    if (m_hovered && *m_hovered >= count())
        m_hovered.reset();
    measureLongestName();
    updateMetrics();
    applyLayoutForMode();
    relayout();
}

void ListGridView::noteSelection(const std::set<qint64>& selection)
{
    if (!m_handlingPress && selection != m_selected)
        m_selectionChangedSincePress = true;
}

void ListGridView::applySelection(const std::set<qint64>& selection)
{
    noteSelection(selection);
    m_selected = selection;
    viewport()->update();
}

void ListGridView::reloadAll()
{
    for (Cell& cell : m_cells)
        recycle(cell);
    m_cells.clear();
    realiseVisibleCells();
    viewport()->update();
}

void ListGridView::refreshVisibleItems()
{
    viewport()->update();
}

void ListGridView::reloadItem(qsizetype index)
{
    if (index < 0 || index >= count())
        return;
    if (auto found = m_cells.find(index); found != m_cells.end()) {
        recycle(*found);
        m_cells.erase(found);
    }
    realiseVisibleCells();
    updateItem(index);
}

const explorer::FileEntry* ListGridView::entry(qsizetype index) const
{
    const std::optional<explorer::SectionIndex::Position> position = m_sections.position(index);
    if (!position || position->section >= m_groups.size())
        return nullptr;
    const QList<explorer::FileEntry>& entries = m_groups[position->section].entries;
    return position->item < entries.size() ? &entries[position->item] : nullptr;
}

// Metrics and layout

explorer::ExplorerGridMetrics ListGridView::currentMetrics() const
{
    const QSize content = viewport()->size();
    const double width = content.width() - kGridMargin;
    double height = content.height() - kGridMargin;
    if (m_mode == ViewMode::list && m_showsHeaders)
        height -= headerHeight;
    return explorer::ExplorerGridMetrics::compute(m_mode, width, height, m_longestNameWidth, m_usesCheckboxes);
}

void ListGridView::measureLongestName()
{
    if (!explorer::isCompactRow(m_mode)) {
        m_longestNameWidth = 0;
        return;
    }
    // Longest first, so that the walk reaches the ceiling, or can skip names too short to matter, early. Each
    // name's length is counted once, not at each comparison of the sort.
    std::vector<std::pair<qint64, QString>> bySize;
    bySize.reserve(size_t(count()));
    for (const explorer::ItemGroup& group : std::as_const(m_groups))
        for (const explorer::FileEntry& entry : group.entries) {
            QString label = labelOf(entry);
            const qint64 size = explorer::LongestName::utf8Size(label);
            bySize.emplace_back(size, std::move(label));
        }
    std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList names;
    names.reserve(qsizetype(bySize.size()));
    for (auto& [size, name] : bySize)
        names.append(std::move(name));
    if (m_nameWidthCache.size() > nameCacheLimit)
        m_nameWidthCache = {};
    const QFontMetricsF metrics(labelFont());
    m_longestNameWidth = explorer::LongestName::width(names, nameCeiling, metrics.maxWidth(), [&](const QString& name) {
        const auto cached = m_nameWidthCache.constFind(name);
        if (cached != m_nameWidthCache.constEnd())
            return *cached;
        const double width = metrics.horizontalAdvance(name);
        m_nameWidthCache.insert(name, width);
        return width;
    });
}

void ListGridView::updateMetrics()
{
    const explorer::ExplorerGridMetrics metrics = currentMetrics();
    const double header = m_showsHeaders ? headerHeight : 0;
    if (m_mode == ViewMode::list) {
        const QSizeF visible = viewport()->size();
        if (m_listLayout.itemSize == metrics.itemSize && m_listLayout.rowGap == metrics.spacing
            && m_listLayout.columnGap == metrics.lineSpacing && m_listLayout.headerHeight == header
            && !m_listLayout.needsPrepare(visible) && m_listLayoutValid)
            return;
        m_listLayout.itemSize = metrics.itemSize;
        m_listLayout.rowGap = metrics.spacing;
        m_listLayout.columnGap = metrics.lineSpacing;
        m_listLayout.headerHeight = header;
        m_listLayoutValid = false;
        return;
    }
    m_flowLayout.itemSize = metrics.itemSize;
    m_flowLayout.spacing = metrics.spacing;
    m_flowLayout.lineSpacing = metrics.lineSpacing;
    m_flowLayout.columns = metrics.columns;
    m_flowLayout.headerHeight = header;
}

void ListGridView::applyLayoutForMode()
{
    const bool list = m_mode == ViewMode::list;
    if (list == m_usesListLayout)
        return;
    m_usesListLayout = list;
    ++m_layoutSwaps;
}

void ListGridView::relayout()
{
    QList<qsizetype> sizes;
    sizes.reserve(m_groups.size());
    for (const explorer::ItemGroup& group : std::as_const(m_groups))
        sizes.append(group.entries.size());
    if (m_usesListLayout) {
        if (!m_listLayoutValid) {
            m_listLayout.prepare(sizes, viewport()->size());
            m_listLayoutValid = true;
            ++m_listLayoutPasses;
        }
    } else {
        m_flowLayout.prepare(sizes, viewport()->size());
    }
    updateScrollBars();
    realiseVisibleCells();
    placeEditor();
    viewport()->update();
}

void ListGridView::updateScrollBars()
{
    const QSizeF content = m_usesListLayout ? m_listLayout.contentSize() : m_flowLayout.contentSize();
    const QSize visible = viewport()->size();
    const auto bounded = [](double value) { return int(std::clamp(std::ceil(value), 0.0, 1e9)); };
    horizontalScrollBar()->setRange(0, qMax(0, bounded(content.width()) - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, qMax(0, bounded(content.height()) - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    verticalScrollBar()->setSingleStep(20);
}

void ListGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_wrappedNames.clear();
    updateMetrics();
    if (m_usesListLayout && m_listLayout.needsPrepare(viewport()->size()))
        m_listLayoutValid = false;
    relayout();
}

void ListGridView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    realiseVisibleCells();
    placeEditor();
    viewport()->update();
}

QRectF ListGridView::visibleContentRect() const
{
    return QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                  viewport()->height());
}

QPointF ListGridView::toContent(QPoint viewportPoint) const
{
    return QPointF(viewportPoint) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect ListGridView::toViewport(const QRectF& contentRect) const
{
    return contentRect.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value()).toAlignedRect();
}

QList<GridElement> ListGridView::elementsIn(const QRectF& rect) const
{
    return m_usesListLayout ? m_listLayout.elements(rect) : m_flowLayout.elements(rect);
}

std::optional<QRectF> ListGridView::itemFrame(qsizetype section, qsizetype item) const
{
    return m_usesListLayout ? m_listLayout.itemFrame(section, item) : m_flowLayout.itemFrame(section, item);
}

std::optional<QRectF> ListGridView::headerFrame(qsizetype section) const
{
    return m_usesListLayout ? m_listLayout.headerFrame(section) : m_flowLayout.headerFrame(section);
}

explorer::GridFlow ListGridView::flow() const
{
    QList<qsizetype> sizes;
    for (const explorer::ItemGroup& group : std::as_const(m_groups))
        sizes.append(group.entries.size());
    if (m_mode == ViewMode::list)
        return {explorer::GridFlow::Vertical{m_listLayout.rowsPerColumn(), sizes}};
    return {explorer::GridFlow::Horizontal{currentMetrics().columns, sizes}};
}

// Visibility and hit testing

std::optional<QRectF> ListGridView::frameOfItem(qsizetype index) const
{
    const std::optional<explorer::SectionIndex::Position> position = m_sections.position(index);
    if (!position)
        return std::nullopt;
    return itemFrame(position->section, position->item);
}

void ListGridView::reveal(qsizetype index)
{
    const std::optional<QRectF> frame = frameOfItem(index);
    if (!frame)
        return;
    const QRectF visible = visibleContentRect();
    // The nearest edge: leading or trailing in list mode, top or bottom in the others.
    if (m_mode == ViewMode::list) {
        if (frame->left() < visible.left())
            horizontalScrollBar()->setValue(int(std::floor(frame->left())));
        else if (frame->right() > visible.right())
            horizontalScrollBar()->setValue(int(std::ceil(frame->right() - visible.width())));
    } else {
        if (frame->top() < visible.top())
            verticalScrollBar()->setValue(int(std::floor(frame->top())));
        else if (frame->bottom() > visible.bottom())
            verticalScrollBar()->setValue(int(std::ceil(frame->bottom() - visible.height())));
    }
}

std::optional<qsizetype> ListGridView::firstVisibleIndex() const
{
    const QRectF visible = visibleContentRect();
    std::optional<qsizetype> first;
    for (const GridElement& element : elementsIn(visible)) {
        if (element.kind != GridElement::Kind::item || element.frame.bottom() <= visible.top()
            || element.frame.right() <= visible.left())
            continue;
        const std::optional<qint64> flat = m_sections.flatIndex(element.section, element.item);
        if (flat && (!first || *flat < *first))
            first = *flat;
    }
    return first;
}

std::optional<qsizetype> ListGridView::indexAt(QPoint viewportPoint) const
{
    const QPointF point = toContent(viewportPoint);
    const std::optional<GridElement> element =
        m_usesListLayout ? m_listLayout.itemAt(point) : m_flowLayout.itemAt(point);
    if (!element)
        return std::nullopt;
    return m_sections.flatIndex(element->section, element->item);
}

std::optional<qsizetype> ListGridView::dropTargetAt(QPoint viewportPoint) const
{
    const QPointF point = toContent(viewportPoint);
    const GridDropTarget target = m_usesListLayout ? m_listLayout.dropTarget(point) : m_flowLayout.dropTarget(point);
    if (!target.onItem)
        return std::nullopt;
    const std::optional<qint64> flat = m_sections.flatIndex(target.section, target.item);
    if (!flat || !m_source || !m_source->gridIsDropTarget(*flat))
        return std::nullopt;
    return *flat;
}

bool ListGridView::hitsName(QPoint viewportPoint, qsizetype index) const
{
    const std::optional<QRectF> frame = frameOfItem(index);
    const explorer::FileEntry* item = entry(index);
    if (!frame || !item || m_editingIndex == index)
        return false;
    const QRectF label = labelRect(*frame);
    const QPointF point = toContent(viewportPoint);
    if (!label.contains(point))
        return false;
    const bool below = !isBeside(m_mode);
    const QString text = labelOf(*item);
    const QFontMetricsF metrics(labelFont());
    const double textWidth =
        std::ceil(metrics.boundingRect(QRectF(0, 0, label.width(), 1e6), Qt::TextWordWrap, text).width());
    return explorer::ClickToRename::hitsName(point.x() - label.left(), label.width(), textWidth, below);
}

// The parts of an item, in content coordinates (y downwards)

QRectF ListGridView::iconRect(const QRectF& frame) const
{
    const double side = explorer::iconSize(m_mode);
    if (isBeside(m_mode)) {
        const double leading = m_usesCheckboxes && explorer::isCompactRow(m_mode) ? 22 : 4;
        return QRectF(frame.left() + leading, frame.top() + (frame.height() - side) / 2, side, side);
    }
    return QRectF(frame.left() + (frame.width() - side) / 2, frame.top() + 4, side, side);
}

QRectF ListGridView::labelRect(const QRectF& frame) const
{
    const QRectF icon = iconRect(frame);
    if (isBeside(m_mode)) {
        const double x = icon.right() + 4;
        return QRectF(x, frame.top(), qMax(0.0, frame.right() - x - 4), frame.height());
    }
    const double side = icon.height();
    return QRectF(frame.left() + 4, frame.top() + 4 + side + 4, qMax(0.0, frame.width() - 8),
                  qMax(0.0, frame.height() - 4 - side - 8));
}

QRectF ListGridView::checkboxRect(const QRectF& frame) const
{
    if (explorer::isCompactRow(m_mode))
        return QRectF(frame.left() + 4, frame.top() + (frame.height() - 16) / 2, 16, 16);
    return QRectF(frame.left() + 4, frame.top() + 4, 16, 16);
}

QString ListGridView::tooltip(qsizetype index)
{
    const explorer::FileEntry* item = entry(index);
    if (!item || !m_showsTooltips)
        return {};
    auto found = m_tooltipCache.constFind(item->id);
    if (found == m_tooltipCache.constEnd())
        found = m_tooltipCache.insert(item->id, explorer::ItemTooltip::text(*item, m_locale));
    return *found;
}

double ListGridView::opacityOf(qsizetype index) const
{
    const explorer::FileEntry* item = entry(index);
    return item && m_source && m_source->gridIsDimmed(item->id) ? dimmedOpacity : 1.0;
}

// Realised items and thumbnails

bool ListGridView::wantsThumbnail(const explorer::FileEntry& entry) const
{
    return m_iconStyle == explorer::IconStyle::thumbnail && m_thumbnails && (!entry.isDirectory || entry.isPackage)
           && !entry.isSymbolicLink && !entry.isAlias;
}

void ListGridView::recycle(Cell& cell)
{
    if (QFutureWatcher<QImage>* watcher = cell.watcher) {
        watcher->disconnect(this);
        watcher->future().cancel();
        watcher->deleteLater();
    }
    cell.watcher = nullptr;
    cell.thumbnail = {};
}

void ListGridView::realiseVisibleCells()
{
    // A cell that now shows another entry, or left the screen, is reused: its pending thumbnail is dropped.
    QSet<qint64> visible;
    for (const GridElement& element : elementsIn(visibleContentRect())) {
        if (element.kind != GridElement::Kind::item)
            continue;
        const std::optional<qint64> flat = m_sections.flatIndex(element.section, element.item);
        const explorer::FileEntry* item = flat ? entry(*flat) : nullptr;
        if (!item)
            continue;
        visible.insert(*flat);
        Cell& cell = m_cells[*flat];
        if (cell.id != item->id) {
            recycle(cell);
            cell.id = item->id;
            requestThumbnail(*flat, cell);
        } else if (!cell.watcher && cell.thumbnail.isNull()) {
            requestThumbnail(*flat, cell);
        }
    }
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (visible.contains(it.key())) {
            ++it;
            continue;
        }
        recycle(*it);
        it = m_cells.erase(it);
    }
    if (m_editingIndex) {
        const explorer::FileEntry* edited = entry(*m_editingIndex);
        if (!edited || edited->id != m_editingId) {
            // The item being renamed now shows another entry: the edit cannot go on.
            m_editingIndex.reset();
            m_editingId.clear();
            m_editor = nullptr;
            Q_EMIT editingInterrupted();
        }
    }
}

void ListGridView::requestThumbnail(qsizetype index, Cell& cell)
{
    const explorer::FileEntry* item = entry(index);
    if (!item || !wantsThumbnail(*item))
        return;
    auto* watcher = new QFutureWatcher<QImage>(this);
    cell.watcher = watcher;
    const QString id = item->id;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, index, id] {
        watcher->deleteLater();
        const auto found = m_cells.find(index);
        if (found == m_cells.end() || found->watcher != watcher || found->id != id)
            return;
        found->watcher = nullptr;
        if (watcher->isCanceled() || watcher->future().resultCount() == 0)
            return;
        const QImage image = watcher->future().result();
        if (image.isNull())
            return;  // the type icon stays
        found->thumbnail = image;
        updateItem(index);
    });
    watcher->setFuture(m_thumbnails->request(*item, explorer::iconSize(m_mode)));
}

bool ListGridView::showsThumbnail(qsizetype index) const
{
    const auto found = m_cells.constFind(index);
    const explorer::FileEntry* item = entry(index);
    return found != m_cells.constEnd() && item && found->id == item->id && !found->thumbnail.isNull();
}

void ListGridView::updateItem(qsizetype index)
{
    if (const std::optional<QRectF> frame = frameOfItem(index))
        viewport()->update(toViewport(frame->adjusted(-2, -2, 2, 2)));
}

// In-place rename

bool ListGridView::beginEditingName(qsizetype index, QWidget* field)
{
    const explorer::FileEntry* item = entry(index);
    if (!item || !field)
        return false;
    reveal(index);
    m_editingIndex = index;
    m_editingId = item->id;
    m_editor = field;
    if (field->parentWidget() != viewport())
        field->setParent(viewport());
    placeEditor();
    updateItem(index);
    return true;
}

void ListGridView::endEditingName()
{
    if (m_editingIndex)
        updateItem(*m_editingIndex);
    m_editingIndex.reset();
    m_editingId.clear();
    m_editor = nullptr;
}

void ListGridView::placeEditor()
{
    if (!m_editingIndex || !m_editor)
        return;
    const std::optional<QRectF> frame = frameOfItem(*m_editingIndex);
    if (!frame)
        return;
    QRectF label = labelRect(*frame);
    // One line of text, at least as tall as the field wants.
    const double height = qMax<double>(m_editor->sizeHint().height(), QFontMetricsF(labelFont()).height() + 6);
    label.setHeight(qMax(label.height(), height));
    if (explorer::isCompactRow(m_mode))
        label.setWidth(qMax(label.width(), 160.0));
    m_editor->setGeometry(toViewport(label));
}

}  // namespace qv::explorerapp

#include "moc_ListGridView.cpp"
