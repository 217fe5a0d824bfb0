#include "PaintApp/PaintDropView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>

#include "QuorvelleUI/SpokenName.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

PaintDropView::PaintDropView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paint.content"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("paint.window.content"));
    setAcceptDrops(true);
    // Over the content, not under it: the views inside cover the whole window.
    m_highlight = new QFrame(this);
    m_highlight->setObjectName(QStringLiteral("paint.dropHighlight"));
    ui::nameInSuiteLanguage(*m_highlight, QStringLiteral("paint.window.dropHighlight"));
    m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_highlight->setStyleSheet(QStringLiteral("QFrame#paint\\.dropHighlight { border: %1px solid %2; background: "
                                              "transparent; }")
                                   .arg(highlightWidth)
                                   .arg(ui::SystemPalette::color(ui::SystemColor::controlAccent).name()));
    m_highlight->hide();
}

void PaintDropView::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_highlight->setGeometry(rect());
    m_highlight->setVisible(targeted);
    if (targeted)
        m_highlight->raise();
}

void PaintDropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_highlight->setGeometry(rect());
}

void PaintDropView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool accepted = data && actionForDrop
                          && actionForDrop(DroppedImageSource::format(*data)) != paint::PaintRules::DropAction::reject;
    setTargeted(accepted);
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PaintDropView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_targeted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PaintDropView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void PaintDropView::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    const QMimeData* data = event->mimeData();
    const std::optional<DroppedImageSource> source = data ? DroppedImageSource::resolve(*data) : std::nullopt;
    if (!source) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The controller repeats its own checks: the drop does not ask again.
    Q_EMIT dropped(*source);
}

}  // namespace qv::paintapp

#include "moc_PaintDropView.cpp"
