#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>
#include <QUrl>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerCore/ExplorerDragSource.h"
#include "Platform/DesktopEntry.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorerapp {

using explorer::ClickModifier;
using explorer::ViewMode;

namespace {

std::optional<KeyCode> arrowKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return KeyCode::left;
    case Qt::Key_Right:
        return KeyCode::right;
    case Qt::Key_Up:
        return KeyCode::up;
    case Qt::Key_Down:
        return KeyCode::down;
    case Qt::Key_Home:
        return KeyCode::home;
    case Qt::Key_End:
        return KeyCode::end;
    default:
        return std::nullopt;
    }
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

std::optional<ListEditAction> editActionOf(const QKeyEvent& event)
{
    static const std::pair<QKeySequence::StandardKey, ListEditAction> kActions[] = {
        {QKeySequence::Cut, ListEditAction::cut},     {QKeySequence::Copy, ListEditAction::copy},
        {QKeySequence::Paste, ListEditAction::paste}, {QKeySequence::Undo, ListEditAction::undo},
        {QKeySequence::Redo, ListEditAction::redo},   {QKeySequence::SelectAll, ListEditAction::selectAll},
    };
    for (const auto& [key, action] : kActions)
        if (event.matches(key))
            return action;
    return std::nullopt;
}

}  // namespace

bool ListGridView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The edit keys belong to the grid while it has the keyboard, before any menu shortcut.
        // Arrows the grid does not take (Super+Up: up a folder) stay with the menus.
        auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<KeyCode> arrow = isArrow(key->key()) ? arrowKeyOf(key->key()) : std::nullopt;
        const bool takesArrow =
            arrow && explorer::forArrow(*arrow, ModifierCombo::fromQt(key->modifiers()), m_primaryModifier);
        if (editActionOf(*key) || takesArrow) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool ListGridView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<qsizetype> index = indexAt(help->pos());
        const QString text = index ? tooltip(*index) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), toViewport(*frameOfItem(*index)));
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            Q_EMIT zoomMagnified(gesture->value());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Keys

bool ListGridView::handleArrow(const QKeyEvent& event)
{
    const std::optional<KeyCode> key = arrowKeyOf(event.key());
    if (!key)
        return false;
    const std::optional<explorer::ArrowModifier> modifier =
        explorer::forArrow(*key, ModifierCombo::fromQt(event.modifiers()), m_primaryModifier);
    if (!modifier)
        return false;
    Q_EMIT arrowPressed(*key, *modifier, flow());
    return true;
}

void ListGridView::keyPressEvent(QKeyEvent* event)
{
    if (handleArrow(*event))
        return;
    if (m_source && m_source->gridKeyDown(*event))
        return;
    if (const std::optional<ListEditAction> action = editActionOf(*event)) {
        if (!m_source || m_source->gridIsEditActionEnabled(*action))
            Q_EMIT editActionTriggered(*action);
        return;
    }
    // Arrows the listing declined stop here: the scroll area would move its bars instead.
    if (isArrow(event->key()))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

// Wheel and pinch

bool ListGridView::handleListScrollWheel(const QWheelEvent& event)
{
    if (m_mode != ViewMode::list)
        return false;
    const bool precise = !event.pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 120.0;
    if (std::abs(delta.y()) <= std::abs(delta.x()))
        return false;
    // One wheel step moves one column.
    const double step = precise ? delta.y() : delta.y() * (m_listLayout.itemSize.width() + m_listLayout.columnGap);
    const double x = std::clamp(horizontalScrollBar()->value() - step, 0.0, double(horizontalScrollBar()->maximum()));
    horizontalScrollBar()->setValue(int(std::lround(x)));
    return true;
}

void ListGridView::wheelEvent(QWheelEvent* event)
{
    // Control zooms whatever the primary modifier is.
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
        Q_EMIT zoomScrolled(delta.y());
        event->accept();
        return;
    }
    if (handleListScrollWheel(*event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Mouse

// Presses close in time and place continue a click count, unless the selection changed between them by other means
// than the clicks (Ctrl+A, the arrows): the next press is a click of its own.
int ListGridView::clickCountFor(const QMouseEvent& event)
{
    const qint64 time = qint64(event.timestamp());
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const bool continues = m_lastPressTime >= 0 && !m_selectionChangedSincePress && time - m_lastPressTime <= interval
                           && (event.position().toPoint() - m_lastPressPoint).manhattanLength() <= distance;
    m_clickCount = continues ? m_clickCount + 1 : 1;
    m_lastPressTime = time;
    m_lastPressPoint = event.position().toPoint();
    m_selectionChangedSincePress = false;
    return m_clickCount;
}

void ListGridView::mousePressEvent(QMouseEvent* event)
{
    const QScopedValueRollback pressing(m_handlingPress, true);
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const int clicks = clickCountFor(*event);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    Q_EMIT mousePressed();
    const ModifierCombo modifiers = ModifierCombo::fromQt(event->modifiers());
    const std::optional<ClickModifier> modifier = explorer::forClick(modifiers, m_primaryModifier);
    // Control-click is the context menu unless Control is the toggle modifier.
    if (modifiers.contains(ModifierCombo::control) && !modifier) {
        showContextMenu(event->position().toPoint(), event->globalPosition().toPoint());
        return;
    }
    const std::optional<qsizetype> index = indexAt(event->position().toPoint());
    if (!index) {
        pressEmpty(event, modifier);
        return;
    }
    if (index && m_usesCheckboxes && (m_selected.contains(*index) || m_hovered == *index)
        && checkboxRect(*frameOfItem(*index)).contains(toContent(event->position().toPoint()))) {
        Q_EMIT checkboxToggled(*index);
        return;
    }
    if (!modifier) {
        // Tracked as the collection would: the item alone.
        m_marqueeBase.reset();
        m_trackedSelection = {qint64(*index)};
        adoptSelectionAfterTracking();
        return;
    }
    if (*modifier != ClickModifier::none) {
        // Shift and toggle clicks never start a drag.
        Q_EMIT clicked(*index, *modifier);
        return;
    }
    if (clicks == 2) {
        Q_EMIT opened(*index);
        return;
    }
    ItemPress press;
    press.index = *index;
    press.origin = event->position().toPoint();
    press.wasSoleSelection = m_selected.size() == 1 && m_selected.contains(*index);
    press.onName = hitsName(press.origin, *index);
    press.clickCount = clicks;
    if (!m_selected.contains(*index))
        Q_EMIT clicked(*index, ClickModifier::none);
    m_didStartDrag = false;
    m_itemPress = press;
}

void ListGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns the second press into this event; the click count decides alike.
    mousePressEvent(event);
}

void ListGridView::pressEmpty(QMouseEvent* event, std::optional<ClickModifier> modifier)
{
    // A toggle marquee that came from the primary modifier, not the command key itself, keeps the selection.
    const bool keeps = modifier == ClickModifier::command
                       && !ModifierCombo::fromQt(event->modifiers()).contains(ModifierCombo::command);
    m_marqueeBase = keeps ? std::optional(m_selected) : std::nullopt;
    m_trackedSelection.clear();
    m_marqueeOrigin = toContent(event->position().toPoint());
    m_rubberBand->setGeometry(QRect(event->position().toPoint(), QSize()));
    m_rubberBand->setAccessibleName(L::string(QStringLiteral("explorer.list.marquee")));
    m_rubberBand->show();
    adoptSelectionAfterTracking();
}

void ListGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        setHovered(indexAt(point));
        return;
    }
    if (m_marqueeOrigin) {
        updateMarquee(point);
        return;
    }
    if (m_itemPress && (point - m_itemPress->origin).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ListGridView::updateMarquee(QPoint viewportPoint)
{
    const QPointF point = toContent(viewportPoint);
    const QRectF band = QRectF(*m_marqueeOrigin, point).normalized();
    m_rubberBand->setGeometry(toViewport(band));
    std::set<qint64> under;
    for (const GridElement& element : elementsIn(band))
        if (element.kind == GridElement::Kind::item && element.frame.intersects(band))
            if (const std::optional<qint64> flat = m_sections.flatIndex(element.section, element.item))
                under.insert(*flat);
    m_trackedSelection = std::move(under);
    adoptSelectionAfterTracking();
}

void ListGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const QScopedValueRollback pressing(m_handlingPress, true);
    if (m_marqueeOrigin) {
        updateMarquee(event->position().toPoint());
        m_marqueeOrigin.reset();
        m_rubberBand->hide();
        m_marqueeBase.reset();
        return;
    }
    if (const std::optional<ItemPress> press = std::exchange(m_itemPress, std::nullopt)) {
        if (m_didStartDrag)
            return;
        // Without a drag the collection leaves the pressed item alone selected.
        m_trackedSelection = {qint64(press->index)};
        adoptSelectionAfterTracking();
        if (m_opensOnSingleClick)
            Q_EMIT singleClickOpened(press->index);
        else if (press->wasSoleSelection && press->clickCount == 1 && press->onName)
            Q_EMIT clickToRename(press->index);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ListGridView::adoptSelectionAfterTracking()
{
    std::set<qint64> adopted = m_trackedSelection;
    if (m_marqueeBase)
        adopted.insert(m_marqueeBase->begin(), m_marqueeBase->end());
    if (adopted == m_selected)
        return;
    Q_EMIT marqueeSelected(QList<qsizetype>(adopted.begin(), adopted.end()));
}

void ListGridView::setHovered(std::optional<qsizetype> index)
{
    if (index == m_hovered)
        return;
    const std::optional<qsizetype> old = std::exchange(m_hovered, index);
    for (const std::optional<qsizetype>& changed : {old, index})
        if (changed)
            updateItem(*changed);
    if (m_opensOnSingleClick && index)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void ListGridView::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void ListGridView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->pos(), event->globalPos());
}

void ListGridView::showContextMenu(QPoint viewportPoint, QPoint globalPoint)
{
    m_itemPress.reset();
    if (!m_source)
        return;
    QMenu* menu = m_source->gridMenu(indexAt(viewportPoint));
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_presentMenu)
        m_presentMenu(menu, globalPoint);
    else
        menu->popup(globalPoint);
}

// Drags from the grid

void ListGridView::startDrag()
{
    const std::optional<ItemPress> press = std::exchange(m_itemPress, std::nullopt);
    if (!press || !m_source)
        return;
    // The selection moves together; a press on an unselected item already selected it alone.
    std::set<qint64> dragged = m_selected;
    if (dragged.empty())
        dragged = {qint64(press->index)};
    QList<QUrl> urls;
    for (const qint64 index : dragged)
        if (const std::optional<QString> path = m_source->gridDragItem(index))
            urls.append(QUrl::fromEncoded(platform::DesktopEntry::fileUri(FileNameCodec::encode(*path))));
    if (urls.isEmpty())
        return;
    m_didStartDrag = true;
    auto* data = new QMimeData;
    data->setUrls(urls);
    QPointer<ListGridView> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const DragOperations local = DragOperations::fromSource(explorer::ExplorerDragSource::local);
    drag->exec(local.toQt(), Qt::MoveAction);
    if (self)
        Q_EMIT self->dragFinished();
}

// Drops on the grid

void ListGridView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragSequence = DragSessionCache::nextDragSequence();
    updateDrop(event);
    // A refused entry would end the drag for the whole grid: an item dragged off its own cell must still reach the
    // folders. Each move answers for its own spot.
    if (m_source && !event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void ListGridView::dragMoveEvent(QDragMoveEvent* event)
{
    updateDrop(event);
}

void ListGridView::updateDrop(QDropEvent* event)
{
    const std::optional<qsizetype> target = dropTargetAt(event->position().toPoint());
    if (target != m_dropHighlight) {
        for (const std::optional<qsizetype>& changed : {m_dropHighlight, target})
            if (changed)
                updateItem(*changed);
        m_dropHighlight = target;
    }
    const DraggingInfo info{m_dragSequence, event->mimeData(), DragOperations::fromQt(event->possibleActions())};
    const Qt::DropAction action =
        m_source ? m_source->gridValidateDrop(info, target, event->modifiers().testFlag(Qt::ControlModifier))
                 : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ListGridView::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (const std::optional<qsizetype> old = std::exchange(m_dropHighlight, std::nullopt))
        updateItem(*old);
    Q_EMIT dragFinished();
    QAbstractScrollArea::dragLeaveEvent(event);
}

void ListGridView::dropEvent(QDropEvent* event)
{
    if (const std::optional<qsizetype> old = std::exchange(m_dropHighlight, std::nullopt))
        updateItem(*old);
    const std::optional<qsizetype> target = dropTargetAt(event->position().toPoint());
    const DraggingInfo info{m_dragSequence, event->mimeData(), DragOperations::fromQt(event->possibleActions())};
    if (m_source && m_source->gridAcceptDrop(info, target, event->modifiers().testFlag(Qt::ControlModifier)))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace qv::explorerapp
