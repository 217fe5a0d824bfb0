#pragma once

#include <optional>

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "ExplorerCore/CheckboxState.h"

namespace qv::explorerapp {

/// The details table. The primary modifier (Control) with the wheel, and a pinch, zoom instead of scrolling; the
/// application connects the two signals.
class ListTableView final : public QTreeView {
    Q_OBJECT
public:
    explicit ListTableView(QWidget* parent = nullptr) : QTreeView(parent) {}
    /// Control, or Meta when the explorer's shortcut policy makes the command key primary.
    void setPrimaryModifier(Qt::KeyboardModifier modifier) { m_primary = modifier; }

Q_SIGNALS:
    /// Wheel notches, positive away from the user.
    void onZoomScroll(double steps);
    /// The pinch's magnification change.
    void onZoomMagnify(double delta);

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Qt::KeyboardModifier m_primary = Qt::ControlModifier;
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
