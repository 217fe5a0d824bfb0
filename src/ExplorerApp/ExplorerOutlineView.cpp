#include "ExplorerApp/ExplorerOutlineView.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/ExplorerDragSource.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

ExplorerOutlineView::ExplorerOutlineView(TreeViewController* handler, QWidget* parent)
    : QTreeView(parent), m_handler(handler)
{
    setHeaderHidden(true);
    setIndentation(14);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    // Only arrows open headers; folder rows open on a double click through the controller.
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setTextElideMode(Qt::ElideMiddle);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

ExplorerOutlineView::DropPlace ExplorerOutlineView::dropPlace(const QRect& row, int y)
{
    if (!row.isValid())
        return DropPlace::beside;
    // As the item views do: a band at either edge, a fifth of the row at most, means between rows.
    const int margin = std::clamp(int(row.height() / 5.5), 2, 12);
    if (y - row.top() < margin)
        return DropPlace::above;
    if (row.bottom() - y < margin)
        return DropPlace::below;
    return DropPlace::on;
}

QRect ExplorerOutlineView::arrowRect(const QModelIndex& index) const
{
    const QRect row = visualRect(index);
    if (!row.isValid())
        return {};
    return QRect(row.left() - indentation(), row.top(), indentation(), row.height());
}

std::optional<QRect> ExplorerOutlineView::separatorRect(const QModelIndex& index) const
{
    // The first section has nothing above it to separate from.
    if (!index.isValid() || index.parent().isValid() || index.row() == 0
        || !index.data(TreeOutlineModel::IsHeaderRole).toBool())
        return std::nullopt;
    const QRect row = visualRect(index);
    if (!row.isValid())
        return std::nullopt;
    return QRect(10, row.top(), std::max(0, viewport()->width() - 20), 1);
}

void ExplorerOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (m_handler && m_handler->handleKey(event))
        return;
    QTreeView::keyPressEvent(event);
}

void ExplorerOutlineView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressOnArrow = index.isValid() && arrowRect(index).contains(event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

void ExplorerOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool onArrow = index.isValid() && arrowRect(index).contains(at);
    QTreeView::mouseDoubleClickEvent(event);
    if (m_handler && index.isValid() && event->button() == Qt::LeftButton)
        m_handler->handleDoubleClick(m_handler->outline()->node(index), onArrow);
}

void ExplorerOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_handler)
        return;
    const QModelIndex index = indexAt(event->pos());
    QMenu* menu = m_handler->contextMenu(index.isValid() ? m_handler->outline()->node(index) : nullptr);
    if (!menu)
        return;
    menu->setParent(this, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToHide, m_handler.data(), &TreeViewController::menuClosed);
    menu->popup(event->globalPos());
}

void ExplorerOutlineView::startDrag(Qt::DropActions)
{
    if (!m_handler)
        return;
    const QModelIndex index = currentIndex();
    QMimeData* data = index.isValid() ? m_handler->dragData(m_handler->outline()->node(index)) : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // X11 cannot tell a drop inside the explorer from one elsewhere before it happens; the explorer's drag offers
    // its own operations, generic read as link, and other programs take what they understand of them.
    drag->exec(DragOperations::fromSource(explorer::ExplorerDragSource::local).toQt(), Qt::MoveAction);
    if (m_handler)
        m_handler->dragSession()->clear();
}

ExplorerOutlineView::DropSpot ExplorerOutlineView::proposedDrop(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    switch (dropPlace(index.isValid() ? visualRect(index) : QRect(), at.y())) {
    case DropPlace::on:
        return {index, -1};
    case DropPlace::above:
        return {index.parent(), index.row()};
    case DropPlace::below:
        return {index.parent(), index.row() + 1};
    case DropPlace::beside:
        break;
    }
    return {};
}

void ExplorerOutlineView::showDropTarget(const QModelIndex& node, int childIndex)
{
    m_dropNode = node;
    m_dropChild = childIndex;
    m_dropShown = node.isValid();
    viewport()->update();
}

void ExplorerOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragSequence = DragSessionCache::nextDragSequence();
    dragMoveEvent(event);
    if (!event->isAccepted())
        // The drag may still reach an accepting row.
        event->accept();
}

void ExplorerOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_handler) {
        event->ignore();
        return;
    }
    const DropSpot spot = proposedDrop(event->position().toPoint());
    const TreeViewController::DropAnswer answer = m_handler->validateDrop(
        event->mimeData(), DragOperations::fromQt(event->possibleActions()), m_dragSequence,
        m_handler->outline()->node(spot.parent), spot.childIndex, event->modifiers() & Qt::ControlModifier);
    if (answer.action == Qt::IgnoreAction) {
        showDropTarget({}, -1);
        event->ignore();
        return;
    }
    showDropTarget(m_handler->outline()->indexOf(answer.target.node.get()), answer.target.childIndex);
    event->setDropAction(answer.action);
    event->accept();
}

void ExplorerOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    showDropTarget({}, -1);
    if (m_handler)
        m_handler->dragSession()->clear();
    QTreeView::dragLeaveEvent(event);
}

void ExplorerOutlineView::dropEvent(QDropEvent* event)
{
    showDropTarget({}, -1);
    if (!m_handler) {
        event->ignore();
        return;
    }
    const DropSpot spot = proposedDrop(event->position().toPoint());
    const bool control = event->modifiers() & Qt::ControlModifier;
    const DragOperations mask = DragOperations::fromQt(event->possibleActions());
    const explorer::TreeNode::Ptr proposed = m_handler->outline()->node(spot.parent);
    // Validation moves the drop onto the row or the favorites header; the drop lands where it showed.
    const TreeViewController::DropAnswer answer =
        m_handler->validateDrop(event->mimeData(), mask, m_dragSequence, proposed, spot.childIndex, control);
    const TreeViewController::DropTarget target =
        answer.target.node ? answer.target : TreeViewController::DropTarget{proposed, spot.childIndex};
    if (m_handler->acceptDrop(event->mimeData(), mask, m_dragSequence, target.node, target.childIndex, control)) {
        event->setDropAction(answer.action == Qt::IgnoreAction ? Qt::CopyAction : answer.action);
        event->accept();
    } else {
        event->ignore();
    }
    if (m_handler)
        m_handler->dragSession()->clear();
}

void ExplorerOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                                  const QModelIndex& index) const
{
    QTreeView::drawRow(painter, options, index);
    if (const std::optional<QRect> line = separatorRect(index))
        painter->fillRect(*line, ui::SystemPalette::color(ui::SystemColor::separator));
}

void ExplorerOutlineView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!m_dropShown || !m_dropNode.isValid())
        return;
    QPainter painter(viewport());
    const QColor accent = ui::SystemPalette::color(ui::SystemColor::controlAccent);
    if (m_dropChild < 0) {
        painter.setPen(QPen(accent, 2));
        painter.drawRoundedRect(visualRect(m_dropNode).adjusted(1, 1, -1, -1), 4, 4);
        return;
    }
    // Between two children: a line at the top of the child it goes before, or below the last one.
    const int count = model()->rowCount(m_dropNode);
    int y = visualRect(m_dropNode).bottom();
    if (count > 0) {
        const QModelIndex child = model()->index(std::min(m_dropChild, count - 1), 0, m_dropNode);
        const QRect rect = visualRect(child);
        if (rect.isValid())
            y = m_dropChild < count ? rect.top() : rect.bottom();
    }
    painter.fillRect(QRect(visualRect(m_dropNode).left(), y - 1, viewport()->width(), 2), accent);
}

}  // namespace qv::explorerapp

#include "moc_ExplorerOutlineView.cpp"
