#include "PaintApp/PaintDocumentWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>

namespace qv::paintapp {

PaintDocumentWindow::PaintDocumentWindow(std::function<bool()> shouldClose, QWidget* parent)
    : QMainWindow(parent), m_shouldClose(std::move(shouldClose))
{
    // Its accessible name is its title, the document's name.
    setObjectName(QStringLiteral("paint.window"));
}

void PaintDocumentWindow::closeEvent(QCloseEvent* event)
{
    if (m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT closed();
}

void PaintDocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT becameKey();
}

void PaintDocumentWindow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) || event->key() == Qt::Key_Menu) {
        Q_EMIT contextMenuKeyPressed();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void PaintDocumentWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        Q_EMIT contextMenuKeyPressed();
        return;
    }
    QMainWindow::contextMenuEvent(event);
}

void PaintDocumentWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        Q_EMIT frameChanged();
}

void PaintDocumentWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        Q_EMIT frameChanged();
}

}  // namespace qv::paintapp

#include "moc_PaintDocumentWindow.cpp"
