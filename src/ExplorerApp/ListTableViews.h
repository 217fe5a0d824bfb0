#pragma once

#include <optional>
#include <utility>

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "ExplorerCore/CheckboxState.h"

class QMimeData;

namespace qv::explorerapp {

/// The table's edit actions, as the menus and keys ask for them.
enum class ListEditAction { cut, copy, paste, undo, redo, rename, selectAll };

/// What the details table asks of the listing that owns it. The table only routes: every press, drag, release,
/// key and edit action is offered here first, and the table's own handling runs only where this declines.
class ListTableHandler {
public:
    /// What became of a left press.
    enum class Press {
        /// The listing took it; the table does nothing more until the release.
        handled,
        /// The table's own tracking runs (selection, drag start); the listing reconciles after it.
        standard,
        /// No click at all: a Control press that is not a selection click asks for the context menu.
        contextMenu,
    };

    virtual Press tableMousePressed(const QMouseEvent& event, int clickCount) = 0;
    virtual void reconcileSelectionAfterTracking() = 0;
    virtual bool hasPendingRowPress() const = 0;
    virtual void updateRowPress(const QMouseEvent& event) = 0;
    virtual void endRowPress(const QMouseEvent& event) = 0;
    virtual bool hasTableMarquee() const = 0;
    virtual void tableMarqueeStep(const QMouseEvent& event) = 0;
    virtual void endTableMarquee(const QMouseEvent& event) = 0;
    /// The dragged rows' files; none when no row maps to an item.
    virtual QMimeData* tableDragData(const QModelIndexList& rows) = 0;
    virtual bool handleKeyDown(const QKeyEvent& event) = 0;
    virtual bool isEditActionEnabled(ListEditAction action) const = 0;
    virtual void performEditAction(ListEditAction action) = 0;
    /// The check box of an item row's name cell was clicked.
    virtual void rowCheckboxClicked(int row) = 0;
    virtual void tableContextMenuRequested(const QPoint& viewportPosition) = 0;
    /// A drag moving over the table (`drop` false) or dropped on it; the listing accepts or ignores the event and
    /// gives the row to highlight (-1: the whole table; none: nothing).
    virtual std::optional<int> tableDragEvent(QDropEvent& event, bool drop) = 0;
    virtual void tableDragLeft() = 0;

protected:
    ~ListTableHandler() = default;
};

/// The details table. The primary modifier (Control) with the wheel, and a pinch, zoom instead of scrolling; the
/// application connects the two signals. Mouse, keys and edit actions go to its handler first.
class ListTableView final : public QTreeView {
    Q_OBJECT
public:
    explicit ListTableView(QWidget* parent = nullptr);
    /// Control, or Meta when the explorer's shortcut policy makes the command key primary.
    void setPrimaryModifier(Qt::KeyboardModifier modifier) { m_primary = modifier; }
    /// None: every event takes the table's own course, and edit actions do nothing but select all.
    void setHandler(ListTableHandler* handler) { m_handler = handler; }

    /// Whether a menu item for the action is enabled; enabled without a handler.
    bool isEditActionEnabled(ListEditAction action) const;
    void triggerEditAction(ListEditAction action);

    /// Scrolls when a drag runs past the top or the bottom edge, as far as it went past.
    void autoscrollFor(const QPoint& viewportPosition);
    /// Table (content) coordinates of a viewport point: they stay put while the table scrolls.
    QPoint contentPoint(const QPoint& viewportPosition) const;
    QPoint viewportPoint(const QPoint& contentPosition) const;
    /// The row at a content y, whatever the column; -1 below the last row. Rows are all one height.
    int rowAtContentY(int y) const;
    /// The rows a content rectangle touches (first, last); empty when none.
    std::optional<std::pair<int, int>> rowsIn(const QRect& contentRect) const;
    /// Lays out a listing the model took now, rather than at the next paint.
    void layOutRowsNow() { executeDelayedItemsLayout(); }
    /// Rows laid out so far, all layouts together: Qt's tree view walks every row at each.
    qint64 rowsLaidOut() const { return m_rowsLaidOut; }
    void doItemsLayout() override;

Q_SIGNALS:
    /// Wheel notches, positive away from the user.
    void onZoomScroll(double steps);
    /// The pinch's magnification change.
    void onZoomMagnify(double delta);
    void contextMenuRequested(const QPoint& viewportPosition);

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);
    void finishTracking();
    int rowHeight() const;
    bool hitsRowCheckbox(const QPoint& viewportPosition, int* row) const;

    Qt::KeyboardModifier m_primary = Qt::ControlModifier;
    ListTableHandler* m_handler = nullptr;
    /// A press handed to the table's own tracking, reconciled at its release or after its drag.
    bool m_tracking = false;
    /// The handler (or a row's check box) took the press: its drags and release are not the table's either.
    bool m_pressTaken = false;
    /// The row whose check box took the press; the click counts when released over the same box.
    std::optional<int> m_checkboxPress;
    /// The row a drag over the table would drop on (-1: the whole table); none outside a drag.
    std::optional<int> m_dropHighlight;
    qint64 m_rowsLaidOut = 0;

public:
    std::optional<int> dropHighlight() const { return m_dropHighlight; }
};

/// The rubber band of a marquee over the table. Transparent to the mouse: presses and drags reach the table.
class MarqueeOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit MarqueeOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The details table's header: the name column's section carries the select-all check box, whose click is
/// reported instead of sorting or dragging the column.
class ListHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    /// The box's edge and the space its slot takes before the title.
    static constexpr int checkboxEdge = 16;
    static constexpr int checkboxSlot = 18;
    /// The click target grows the box by this much on every side.
    static constexpr int checkboxMargin = 3;

    explicit ListHeaderView(QWidget* parent = nullptr);

    /// None: no box is drawn.
    void setCheckbox(int logicalSection, std::optional<explorer::HeaderCheckboxState> state);
    std::optional<explorer::HeaderCheckboxState> checkboxState() const { return m_state; }

    /// The box inside a section's rectangle, and the wider square a click on it may land in.
    static QRect checkboxRect(const QRect& section);
    static QRect checkboxHitArea(const QRect& section);

Q_SIGNALS:
    void checkboxClicked();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_section = -1;
    std::optional<explorer::HeaderCheckboxState> m_state;
};

/// The name cell: the check-box slot, the icon or thumbnail, the name; a cut item drawn dimmed. Other columns
/// draw their text, dimmed the same way; header rows their bold title across the row.
class ListCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 20;
    static constexpr int iconEdge = 16;
    /// Room on each side of a plain text cell's text.
    static constexpr int textInset = 2;

    explicit ListCellDelegate(QObject* parent = nullptr);
    /// The row under the pointer, for the check box's hover rule and the hover highlight; -1 for none.
    void setHoveredRow(int row) { m_hoveredRow = row; }
    int hoveredRow() const { return m_hoveredRow; }
    /// Rows are highlighted under the pointer (while items open on a single click).
    void setHighlightsOnHover(bool highlights) { m_highlightsOnHover = highlights; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// Where the name cell's parts go inside its rectangle.
    struct NameLayout {
        QRect checkbox;
        QRect icon;
        QRect text;
    };
    static NameLayout nameLayout(const QRect& cell, bool reservesCheckboxSlot);

private:
    int m_hoveredRow = -1;
    bool m_highlightsOnHover = false;
};

}  // namespace qv::explorerapp
