#include "ClipboardX11/ClipboardListView.h"

#include <QMouseEvent>

#include "ClipboardX11/ClipboardRowDelegate.h"

namespace qv::clipboard {

ClipboardListView::ClipboardListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

QItemSelectionModel::SelectionFlags ClipboardListView::selectionCommand(const QModelIndex& index,
                                                                        const QEvent* event) const
{
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const Qt::KeyboardModifiers m = mouse->modifiers();
        if ((m & Qt::MetaModifier) && !(m & Qt::ShiftModifier)) {
            // Toggle on the press only, as Control does.
            if (event->type() == QEvent::MouseButtonRelease)
                return QItemSelectionModel::NoUpdate;
            return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
        }
    }
    return QListView::selectionCommand(index, event);
}

void ClipboardListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastClickModifiers = event->modifiers();
    QListView::mouseReleaseEvent(event);
}

void ClipboardListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_lastClickModifiers = event->modifiers();
    QListView::mouseDoubleClickEvent(event);
}

void ClipboardListView::startDrag(Qt::DropActions)
{
    Q_EMIT dragRequested();
}

}  // namespace qv::clipboard

#include "moc_ClipboardListView.cpp"
