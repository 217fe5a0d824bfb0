#include "ExplorerApp/ListTableViews.h"

#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerCore/ExplorerDragSource.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

ListTableView::ListTableView(QWidget* parent) : QTreeView(parent)
{
    // What is dropped on the table is the listing's to decide: the view's own drop handling never runs.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool ListTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const double delta = gesture->value();
            if (std::isfinite(delta))
                Q_EMIT onZoomMagnify(delta);
            event->accept();
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void ListTableView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & m_primary) {
        // Eighths of a degree; a notch is 15 degrees.
        const int dy = event->angleDelta().y();
        if (dy != 0)
            Q_EMIT onZoomScroll(dy / 120.0);
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

void ListTableView::doItemsLayout()
{
    if (model())
        m_rowsLaidOut += model()->rowCount(rootIndex());
    QTreeView::doItemsLayout();
}

void ListTableView::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
}

// Qt sends the second press of a double click as its own event, in place of a press.
void ListTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
}

void ListTableView::press(QMouseEvent* event, int clickCount)
{
    if (window()->isVisible() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_tracking = false;
    m_checkboxPress.reset();
    m_pressTaken = false;
    if (!m_handler || event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The box is a control of its own inside the cell: the row under it is neither selected nor tracked.
    int row = -1;
    if (event->modifiers() == Qt::NoModifier && hitsRowCheckbox(event->position().toPoint(), &row)) {
        m_checkboxPress = row;
        m_pressTaken = true;
        event->accept();
        return;
    }
    switch (m_handler->tableMousePressed(*event, clickCount)) {
    case ListTableHandler::Press::handled:
        m_pressTaken = true;
        event->accept();
        return;
    case ListTableHandler::Press::contextMenu: {
        m_pressTaken = true;
        event->accept();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, event->position().toPoint(), event->globalPosition().toPoint(),
                               event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    case ListTableHandler::Press::standard:
        break;
    }
    m_tracking = true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A second click the listing took as a click of its own: the table tracks it as the press it is.
        QMouseEvent pressed(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                            event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                            event->pointingDevice());
        pressed.setTimestamp(event->timestamp());
        QTreeView::mousePressEvent(&pressed);
        event->setAccepted(pressed.isAccepted());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ListTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_handler && (event->buttons() & Qt::LeftButton)) {
        if (m_handler->hasPendingRowPress()) {
            m_handler->updateRowPress(*event);
            return;
        }
        if (m_handler->hasTableMarquee()) {
            m_handler->tableMarqueeStep(*event);
            return;
        }
        // The table never saw that press: its own handling would drag-select from an old one.
        if (m_pressTaken) {
            event->accept();
            return;
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void ListTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_handler && event->button() == Qt::LeftButton) {
        const bool taken = std::exchange(m_pressTaken, false);
        if (const std::optional<int> pressed = std::exchange(m_checkboxPress, std::nullopt)) {
            int row = -1;
            if (hitsRowCheckbox(event->position().toPoint(), &row) && row == *pressed)
                m_handler->rowCheckboxClicked(row);
            event->accept();
            return;
        }
        if (m_handler->hasPendingRowPress()) {
            m_handler->endRowPress(*event);
            return;
        }
        if (m_handler->hasTableMarquee()) {
            m_handler->endTableMarquee(*event);
            return;
        }
        if (taken) {
            event->accept();
            return;
        }
    }
    QTreeView::mouseReleaseEvent(event);
    finishTracking();
}

void ListTableView::finishTracking()
{
    if (std::exchange(m_tracking, false) && m_handler)
        m_handler->reconcileSelectionAfterTracking();
}

void ListTableView::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    QMimeData* data = m_handler ? m_handler->tableDragData(selectionModel()->selectedRows()) : nullptr;
    if (!data) {
        finishTracking();
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Inside the explorer a drop decides by its own rules (generic, which X11 carries as link); elsewhere copy or
    // move.
    drag->exec(DragOperations::fromSource(explorer::ExplorerDragSource::local).toQt(), Qt::IgnoreAction);
    // The drag took the release: the press ends here.
    finishTracking();
}

void ListTableView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // A refused entry would end the drag for the whole table: an item dragged out of its own row, where it cannot
    // drop, must still reach the folder rows. Each move answers for its own spot.
    if (m_handler && !event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void ListTableView::dragMoveEvent(QDragMoveEvent* event)
{
    const std::optional<int> highlight = m_handler ? m_handler->tableDragEvent(*event, false) : std::nullopt;
    if (!m_handler)
        event->ignore();
    if (highlight != m_dropHighlight) {
        m_dropHighlight = highlight;
        viewport()->update();
    }
    if (event->isAccepted())
        autoscrollFor(event->position().toPoint());
}

void ListTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    m_dropHighlight.reset();
    viewport()->update();
    if (m_handler)
        m_handler->tableDragLeft();
}

void ListTableView::dropEvent(QDropEvent* event)
{
    m_dropHighlight.reset();
    viewport()->update();
    if (m_handler)
        m_handler->tableDragEvent(*event, true);
    else
        event->ignore();
}

void ListTableView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!m_dropHighlight)
        return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QRect frame = viewport()->rect();
    if (*m_dropHighlight >= 0 && model()) {
        const QModelIndex first = model()->index(*m_dropHighlight, 0);
        const QModelIndex last = model()->index(*m_dropHighlight, model()->columnCount() - 1);
        frame = visualRect(first).united(visualRect(last));
    }
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
}

void ListTableView::keyPressEvent(QKeyEvent* event)
{
    if (m_handler && m_handler->handleKeyDown(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    Q_EMIT contextMenuRequested(event->pos());
    if (m_handler)
        m_handler->tableContextMenuRequested(event->pos());
}

bool ListTableView::isEditActionEnabled(ListEditAction action) const
{
    return !m_handler || m_handler->isEditActionEnabled(action);
}

void ListTableView::triggerEditAction(ListEditAction action)
{
    if (m_handler)
        m_handler->performEditAction(action);
    else if (action == ListEditAction::selectAll)
        selectAll();
}

int ListTableView::rowHeight() const
{
    if (model() && model()->rowCount() > 0) {
        const int height = visualRect(model()->index(0, 0)).height();
        if (height > 0)
            return height;
    }
    return ListCellDelegate::rowHeight;
}

QPoint ListTableView::contentPoint(const QPoint& viewportPosition) const
{
    return viewportPosition + QPoint(horizontalOffset(), verticalOffset());
}

QPoint ListTableView::viewportPoint(const QPoint& contentPosition) const
{
    return contentPosition - QPoint(horizontalOffset(), verticalOffset());
}

int ListTableView::rowAtContentY(int y) const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (y < 0 || rows == 0)
        return -1;
    const int row = y / rowHeight();
    return row < rows ? row : -1;
}

std::optional<std::pair<int, int>> ListTableView::rowsIn(const QRect& contentRect) const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0 || contentRect.bottom() < 0)
        return std::nullopt;
    const int first = std::max(0, contentRect.top()) / rowHeight();
    if (first >= rows)
        return std::nullopt;
    return std::pair{first, std::min(rows - 1, contentRect.bottom() / rowHeight())};
}

void ListTableView::autoscrollFor(const QPoint& viewportPosition)
{
    QScrollBar* bar = verticalScrollBar();
    if (viewportPosition.y() < 0)
        bar->setValue(bar->value() + (verticalScrollMode() == ScrollPerPixel ? viewportPosition.y() : -1));
    else if (viewportPosition.y() > viewport()->height())
        bar->setValue(bar->value()
                      + (verticalScrollMode() == ScrollPerPixel ? viewportPosition.y() - viewport()->height() : 1));
}

bool ListTableView::hitsRowCheckbox(const QPoint& viewportPosition, int* row) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid() || !index.data(ListTableModel::CheckboxSlotRole).toBool())
        return false;
    if (!ListCellDelegate::nameLayout(visualRect(index), true).checkbox.contains(viewportPosition))
        return false;
    *row = index.row();
    return true;
}

MarqueeOverlay::MarqueeOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("explorer.list.marquee"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MarqueeOverlay::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QColor fill = ui::SystemPalette::color(ui::SystemColor::selectedContentBackground);
    QColor stroke = fill;
    fill.setAlphaF(0.15f);
    stroke.setAlphaF(0.6f);
    painter.fillRect(rect(), fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ListHeaderView::ListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("explorer.list.header"));
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
}

void ListHeaderView::setCheckbox(int logicalSection, std::optional<explorer::HeaderCheckboxState> state)
{
    if (logicalSection == m_section && state == m_state)
        return;
    m_section = logicalSection;
    m_state = state;
    viewport()->update();
}

QRect ListHeaderView::checkboxRect(const QRect& section)
{
    return QRect(section.left() + checkboxMargin, section.center().y() - checkboxEdge / 2 + 1, checkboxEdge,
                 checkboxEdge);
}

QRect ListHeaderView::checkboxHitArea(const QRect& section)
{
    return checkboxRect(section).adjusted(-checkboxMargin, -checkboxMargin, checkboxMargin, checkboxMargin);
}

void ListHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex != m_section || !m_state) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString title = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    option.text = title;
    option.rect = rect.adjusted(checkboxSlot, 0, 0, 0);
    if (option.rect.width() > 0)
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    QStyleOptionButton box;
    box.initFrom(this);
    box.rect = checkboxRect(rect);
    box.state |= *m_state == explorer::HeaderCheckboxState::all     ? QStyle::State_On
                 : *m_state == explorer::HeaderCheckboxState::mixed ? QStyle::State_NoChange
                                                                    : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void ListHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int logical = logicalIndexAt(event->position().toPoint());
    if (m_state && logical >= 0 && logical == m_section) {
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
        if (checkboxHitArea(section).contains(event->position().toPoint())) {
            // The box's click is the box's alone: no sort, no resize, no column drag.
            event->accept();
            Q_EMIT checkboxClicked();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

ListCellDelegate::ListCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

ListCellDelegate::NameLayout ListCellDelegate::nameLayout(const QRect& cell, bool reservesCheckboxSlot)
{
    NameLayout layout;
    const int inset = 2;
    const int iconLeft = cell.left() + inset + (reservesCheckboxSlot ? ListHeaderView::checkboxSlot : 0);
    layout.checkbox = QRect(cell.left() + inset, cell.center().y() - 7, 14, 14);
    layout.icon = QRect(iconLeft, cell.center().y() - iconEdge / 2 + 1, iconEdge, iconEdge);
    layout.text = QRect(layout.icon.right() + 1 + 4, cell.top(), 0, cell.height());
    layout.text.setRight(cell.right() - inset);
    return layout;
}

QSize ListCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight);
    return size;
}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (index.data(ListTableModel::IsHeaderRole).toBool()) {
        painter->save();
        QFont bold = item.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
        painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeading | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(item.text, Qt::ElideRight, option.rect.width() - 8));
        painter->restore();
        return;
    }
    const bool dimmed = index.data(ListTableModel::DimmedRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = dimmed ? ui::SystemPalette::color(ui::SystemColor::disabledControlText)
                                    : item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QString text = item.text;
    item.text.clear();
    item.icon = QIcon();
    item.features &= ~QStyleOptionViewItem::HasDecoration;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const bool hovered = (option.state & QStyle::State_MouseOver) || index.row() == m_hoveredRow;
    if (m_highlightsOnHover && index.row() == m_hoveredRow && !selected) {
        QColor highlight = ui::SystemPalette::color(ui::SystemColor::selectedContentBackground);
        highlight.setAlphaF(0.12f);
        painter->fillRect(option.rect, highlight);
    }

    painter->save();
    painter->setPen(textColor);
    if (!index.data(Qt::DecorationRole).isValid() && !index.data(ListTableModel::CheckboxSlotRole).toBool()
        && !index.data(ListTableModel::ThumbnailRole).isValid()) {
        const QRect textRect = option.rect.adjusted(textInset, 0, -textInset, 0);
        painter->drawText(textRect, index.data(Qt::TextAlignmentRole).toInt(),
                          painter->fontMetrics().elidedText(text, Qt::ElideMiddle, textRect.width()));
        painter->restore();
        return;
    }
    const bool slot = index.data(ListTableModel::CheckboxSlotRole).toBool();
    const NameLayout layout = nameLayout(option.rect, slot);
    if (slot && explorer::CheckboxState::isVisible(true, hovered, selected)) {
        QStyleOptionButton box;
        box.rect = layout.checkbox;
        box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }
    painter->setOpacity(dimmed ? 0.4 : 1.0);
    const QVariant thumbnail = index.data(ListTableModel::ThumbnailRole);
    if (thumbnail.canConvert<QImage>() && !thumbnail.value<QImage>().isNull()) {
        const QImage image = thumbnail.value<QImage>();
        const QSize fitted = image.size().scaled(layout.icon.size(), Qt::KeepAspectRatio);
        painter->drawImage(QRect(QPoint(layout.icon.left() + (layout.icon.width() - fitted.width()) / 2,
                                        layout.icon.top() + (layout.icon.height() - fitted.height()) / 2),
                                 fitted),
                           image);
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, layout.icon);
    }
    painter->setOpacity(1.0);
    painter->drawText(layout.text, Qt::AlignLeading | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideMiddle, layout.text.width()));
    painter->restore();
}

}  // namespace qv::explorerapp

#include "moc_ListTableViews.cpp"
