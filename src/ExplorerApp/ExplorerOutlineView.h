#pragma once

#include <optional>

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

namespace qv::explorerapp {

class TreeViewController;

/// The navigation tree's outline: section headers toggle only through their arrow, a line separates every
/// section from the one above it, rows drag out as files and take drops, and keys and menus go to the controller
/// first.
class ExplorerOutlineView final : public QTreeView {
    Q_OBJECT

public:
    explicit ExplorerOutlineView(TreeViewController* handler, QWidget* parent = nullptr);

    /// Where a drop lands relative to the row under the pointer.
    enum class DropPlace { above, on, below, beside };
    /// Above or below within a few pixels of the row's edge, else on it; beside when there is no row.
    static DropPlace dropPlace(const QRect& row, int y);

    /// The disclosure arrow of a row: the last indentation step left of its own rectangle.
    QRect arrowRect(const QModelIndex& index) const;
    /// The separator line above a header row, in viewport coordinates; none for other rows and the first header.
    std::optional<QRect> separatorRect(const QModelIndex& index) const;
    /// Whether the last press fell on a row's arrow.
    bool pressedOnArrow() const { return m_pressOnArrow; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct DropSpot {
        QModelIndex parent;
        int childIndex = -1;
    };
    /// The node and child index a position proposes, before the controller moves it.
    DropSpot proposedDrop(const QPoint& at) const;
    void showDropTarget(const QModelIndex& node, int childIndex);

    QPointer<TreeViewController> m_handler;
    bool m_pressOnArrow = false;
    qint64 m_dragSequence = 0;
    QPersistentModelIndex m_dropNode;
    int m_dropChild = -1;
    bool m_dropShown = false;
};

}  // namespace qv::explorerapp
