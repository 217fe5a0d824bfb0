#include "ExplorerApp/ListTableViews.h"

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include "ExplorerApp/ListTableModel.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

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

ListHeaderView::ListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("explorer.list.header"));
    setAccessibleName(QStringLiteral("explorer.list.header"));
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
        const QRect textRect = option.rect.adjusted(2, 0, -2, 0);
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
