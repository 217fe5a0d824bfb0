#pragma once

#include <functional>
#include <optional>
#include <set>

#include <QAbstractScrollArea>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QPointer>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/ListGridLayout.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerCore/ArrowModifier.h"
#include "ExplorerCore/ClickModifier.h"
#include "ExplorerCore/ExplorerGridMetrics.h"
#include "ExplorerCore/GridFlow.h"
#include "ExplorerCore/IconStyle.h"
#include "ExplorerCore/ItemGroup.h"
#include "ExplorerCore/SectionIndex.h"
#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

class QMenu;
class QMimeData;
class QRubberBand;
template <typename T>
class QFutureWatcher;

namespace qv::explorer {
class ThumbnailStore;
}

namespace qv::explorerapp {

/// What the grid asks of the listing that owns it. The grid knows nothing of files, selection rules or the
/// clipboard: it reports gestures by signals and asks here.
class ListGridSource {
public:
    virtual ~ListGridSource() = default;
    virtual QString gridDisplayName(const explorer::FileEntry& entry) const = 0;
    virtual bool gridIsDimmed(const QString& path) const = 0;
    virtual QIcon gridIcon(const explorer::FileEntry& entry) const = 0;
    /// Any key the grid's arrows leave; true consumes it.
    virtual bool gridKeyDown(const QKeyEvent& event) = 0;
    virtual bool gridIsEditActionEnabled(ListEditAction action) const = 0;
    /// The menu for the item under the pointer (none: empty space); none shows no menu.
    virtual QMenu* gridMenu(std::optional<qsizetype> index) = 0;
    /// The path an item's drag carries; none leaves the item out.
    virtual std::optional<QString> gridDragItem(qsizetype index) = 0;
    virtual bool gridIsDropTarget(qsizetype index) const = 0;
    /// A drop onto a folder item (`index`) or, with none, into the shown folder.
    virtual Qt::DropAction gridValidateDrop(const DraggingInfo& info, std::optional<qsizetype> index,
                                            bool controlHeld) = 0;
    virtual bool gridAcceptDrop(const DraggingInfo& info, std::optional<qsizetype> index, bool controlHeld) = 0;
};

/// The icon and list grid: every view mode but details. One scroll area that paints the visible items, the group
/// headers and the drop highlight itself, lays items out with `GridFlowLayout` (wrapping rows) or
/// `ListColumnLayout` (columns scrolling sideways), and speaks in flat indices: the position of an entry with the
/// groups laid end to end.
class ListGridView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double headerHeight = 26;
    static constexpr double dimmedOpacity = 0.4;
    static constexpr double nameCeiling = 320;
    static constexpr qsizetype nameCacheLimit = 50'000;

    explicit ListGridView(QWidget* parent = nullptr);
    /// Icon beside the name (one line), rather than above it (two lines).
    static bool isBeside(explorer::ViewMode mode)
    {
        return explorer::isCompactRow(mode) || mode == explorer::ViewMode::tiles || mode == explorer::ViewMode::content;
    }
    ~ListGridView() override;

    void setSource(ListGridSource* source) { m_source = source; }
    void setMode(explorer::ViewMode mode) { m_mode = mode; }
    explorer::ViewMode mode() const { return m_mode; }
    void setIconStyle(explorer::IconStyle style) { m_iconStyle = style; }
    void setShowsTooltips(bool shows) { m_showsTooltips = shows; }
    void setUsesCheckboxes(bool uses) { m_usesCheckboxes = uses; }
    void setOpensOnSingleClick(bool opens) { m_opensOnSingleClick = opens; }
    void setThumbnails(explorer::ThumbnailStore* thumbnails) { m_thumbnails = thumbnails; }
    /// Shows a context menu at a global position (it deletes itself once closed); unset, the menu pops up.
    void setMenuPresenter(std::function<void(QMenu*, const QPoint&)> present) { m_presentMenu = std::move(present); }
    void setPrimaryModifier(ModifierCombo primary) { m_primaryModifier = primary; }
    ModifierCombo primaryModifier() const { return m_primaryModifier; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    /// Replaces the groups, the header flag and the selection, and lays the grid out again.
    void apply(const QList<explorer::ItemGroup>& groups, bool grouped, const std::set<qint64>& selection);
    void applySelection(const std::set<qint64>& selection);
    void reloadAll();
    void invalidateTooltips() { m_tooltipCache.clear(); }
    /// The cut marks changed: only the visible items repaint.
    void refreshVisibleItems();
    void reloadItem(qsizetype index);
    void reveal(qsizetype index);
    /// In content coordinates; none outside the listing.
    std::optional<QRectF> frameOfItem(qsizetype index) const;
    std::optional<qsizetype> firstVisibleIndex() const;
    bool isSelected(qsizetype index) const { return m_selected.contains(index); }
    /// The item under a viewport point; none over gaps, headers and empty space.
    std::optional<qsizetype> indexAt(QPoint viewportPoint) const;
    bool hitsName(QPoint viewportPoint, qsizetype index) const;
    const explorer::FileEntry* entry(qsizetype index) const;
    qsizetype count() const { return m_sections.total(); }

    /// Places `field` over the item's label (revealing it first) and keeps it there; false outside the listing.
    bool beginEditingName(qsizetype index, QWidget* field);
    void endEditingName();
    std::optional<qsizetype> editingIndex() const { return m_editingIndex; }

    explorer::ExplorerGridMetrics currentMetrics() const;
    double longestNameWidth() const { return m_longestNameWidth; }
    const ListColumnLayout& listLayout() const { return m_listLayout; }
    const GridFlowLayout& flowLayout() const { return m_flowLayout; }
    /// How often the layout changed between the flow and the list: once per mode change.
    int layoutSwaps() const { return m_layoutSwaps; }
    /// How often the list layout was computed again.
    int listLayoutPasses() const { return m_listLayoutPasses; }
    explorer::GridFlow flow() const;
    /// Where a drop at a viewport point would go: a folder item, or none for the shown folder.
    std::optional<qsizetype> dropTargetAt(QPoint viewportPoint) const;
    /// What an item shows now (tests and accessibility): its thumbnail when one arrived for it, its opacity.
    bool showsThumbnail(qsizetype index) const;
    double opacityOf(qsizetype index) const;
    std::optional<qsizetype> hoveredIndex() const { return m_hovered; }
    QRectF checkboxRect(const QRectF& frame) const;
    QRectF labelRect(const QRectF& frame) const;
    QRectF iconRect(const QRectF& frame) const;
    QString tooltip(qsizetype index);
    bool didStartDrag() const { return m_didStartDrag; }
    QFont labelFont() const;
    /// The name as one label draws it: line breaks and tabs in a name become spaces.
    QString labelOf(const explorer::FileEntry& entry) const;

    // The collection's own handling, reached from the input events.
    bool handleArrow(const QKeyEvent& event);
    bool handleListScrollWheel(const QWheelEvent& event);
    void adoptSelectionAfterTracking();

Q_SIGNALS:
    void clicked(qsizetype index, qv::explorer::ClickModifier modifier);
    void opened(qsizetype index);
    void singleClickOpened(qsizetype index);
    void clickToRename(qsizetype index);
    void mousePressed();
    /// The selection a rubber band, or the collection's own tracking, left: ascending flat indices.
    void marqueeSelected(const QList<qsizetype>& indices);
    void checkboxToggled(qsizetype index);
    void editingInterrupted();
    void arrowPressed(qv::KeyCode key, qv::explorer::ArrowModifier modifier, const qv::explorer::GridFlow& flow);
    void zoomScrolled(double amount);
    void zoomMagnified(double amount);
    void dragFinished();
    void editActionTriggered(qv::explorerapp::ListEditAction action);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// A realised item: the entry it shows and its thumbnail, requested while it is on screen.
    struct Cell {
        QString id;
        QPointer<QFutureWatcher<QImage>> watcher;
        QImage thumbnail;
    };
    /// A press on an item that may still become a drag.
    struct ItemPress {
        qsizetype index = 0;
        QPoint origin;  ///< viewport
        bool wasSoleSelection = false;
        bool onName = false;
        int clickCount = 1;
    };

    void measureLongestName();
    void updateMetrics();
    void applyLayoutForMode();
    void relayout();
    void updateScrollBars();
    QRectF visibleContentRect() const;
    QPointF toContent(QPoint viewportPoint) const;
    QRect toViewport(const QRectF& contentRect) const;
    QList<GridElement> elementsIn(const QRectF& rect) const;
    std::optional<QRectF> itemFrame(qsizetype section, qsizetype item) const;
    std::optional<QRectF> headerFrame(qsizetype section) const;
    void realiseVisibleCells();
    void recycle(Cell& cell);
    void requestThumbnail(qsizetype index, Cell& cell);
    bool wantsThumbnail(const explorer::FileEntry& entry) const;
    void placeEditor();
    void updateItem(qsizetype index);
    void setHovered(std::optional<qsizetype> index);
    void paintItem(QPainter& painter, qsizetype index, const QRectF& frame);
    void paintHeader(QPainter& painter, qsizetype section, const QRectF& frame);
    int clickCountFor(const QMouseEvent& event);
    void noteSelection(const std::set<qint64>& selection);
    void pressItem(QMouseEvent* event, qsizetype index, std::optional<explorer::ClickModifier> modifier);
    void pressEmpty(QMouseEvent* event, std::optional<explorer::ClickModifier> modifier);
    void updateMarquee(QPoint viewportPoint);
    void startDrag();
    void showContextMenu(QPoint viewportPoint, QPoint globalPoint);
    void updateDrop(QDropEvent* event);

    ListGridSource* m_source = nullptr;
    QList<explorer::ItemGroup> m_groups;
    explorer::SectionIndex m_sections;
    std::set<qint64> m_selected;
    bool m_showsHeaders = false;
    double m_longestNameWidth = 0;
    QHash<QString, double> m_nameWidthCache;
    explorer::ViewMode m_mode = explorer::ViewMode::largeIcons;
    explorer::IconStyle m_iconStyle = explorer::IconStyle::byType;
    bool m_showsTooltips = true;
    QHash<QString, QString> m_tooltipCache;
    /// The two lines of each name under an icon, for the present label width and font.
    mutable QHash<QString, QStringList> m_wrappedNames;
    bool m_usesCheckboxes = false;
    explorer::ThumbnailStore* m_thumbnails = nullptr;
    std::function<void(QMenu*, const QPoint&)> m_presentMenu;
    ModifierCombo m_primaryModifier = ModifierCombo::control;
    bool m_opensOnSingleClick = false;
    QLocale m_locale;

    GridFlowLayout m_flowLayout;
    ListColumnLayout m_listLayout;
    bool m_usesListLayout = false;
    bool m_listLayoutValid = false;
    int m_layoutSwaps = 0;
    int m_listLayoutPasses = 0;

    QHash<qint64, Cell> m_cells;
    std::optional<qsizetype> m_editingIndex;
    QString m_editingId;
    QPointer<QWidget> m_editor;
    std::optional<std::set<qint64>> m_marqueeBase;
    bool m_didStartDrag = false;
    std::optional<qsizetype> m_hovered;

    std::optional<ItemPress> m_itemPress;
    /// A rubber band on empty space: its origin in content coordinates and what the view had selected at its start.
    std::optional<QPointF> m_marqueeOrigin;
    std::set<qint64> m_trackedSelection;
    QRubberBand* m_rubberBand = nullptr;
    qint64 m_lastPressTime = -1;
    QPoint m_lastPressPoint;
    int m_clickCount = 0;
    /// While a press or release is handled: the selection it changes is its own.
    bool m_handlingPress = false;
    bool m_selectionChangedSincePress = false;
    std::optional<qsizetype> m_dropHighlight;
    qint64 m_dragSequence = 0;
};

}  // namespace qv::explorerapp
