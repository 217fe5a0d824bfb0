#include "QuorvelleUI/ScrollableThumbnailHost.h"

#include <QScrollArea>
#include <QScrollBar>

#include "QuorvelleUI/ThumbnailHostLayout.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::ui {

ScrollableThumbnailHost::ScrollableThumbnailHost(QWidget* container, qreal padding)
    : m_container(container), m_grid(new WindowThumbnailGrid(container)), m_padding(padding)
{
    m_grid->setGeometry(0, 0, 0, 0);
}

QSizeF ScrollableThumbnailHost::layout(qreal maxWidth, qreal maxHeight)
{
    const ThumbnailHostLayout l = ThumbnailHostLayout::compute(m_grid->cells().size(), m_grid->cellSize(),
                                                               m_grid->spacing(), m_padding, maxWidth, maxHeight);
    if (m_grid->maxWidth() != l.effectiveWidth)
        m_grid->setMaxWidth(l.effectiveWidth);
    if (l.scrolls != m_isScrolling)
        trocarModo(l.scrolls);
    if (l.scrollFrame && m_scrollView) {
        m_scrollView->setGeometry(l.scrollFrame->toRect());
        m_grid->setGeometry(l.gridFrame.toRect());
    } else {
        m_grid->setGeometry(l.gridFrame.toRect());
    }
    return l.size;
}

void ScrollableThumbnailHost::trocarModo(bool paraRolagem)
{
    m_isScrolling = paraRolagem;
    if (paraRolagem) {
        if (!m_scrollView) {
            m_scrollView = new QScrollArea(m_container);
            m_scrollView->setObjectName(QStringLiteral("thumbnailScrollArea"));
            m_scrollView->setAccessibleName(m_grid->accessibleName());
            m_scrollView->setFrameShape(QFrame::NoFrame);
            m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            m_scrollView->setWidgetResizable(false);
            m_scrollView->setAutoFillBackground(false);
            m_scrollView->viewport()->setAutoFillBackground(false);
        }
        m_scrollView->setWidget(m_grid);
        m_scrollView->show();
        m_grid->show();
    } else if (m_scrollView) {
        // takeWidget hands the grid back without deleting it.
        m_scrollView->takeWidget();
        m_scrollView->hide();
        m_grid->setParent(m_container);
        m_grid->show();
    }
}

void ScrollableThumbnailHost::revealSelection()
{
    if (!m_isScrolling || !m_scrollView)
        return;
    const std::optional<qsizetype> selected = m_grid->selectedIndex();
    if (!selected)
        return;
    const std::optional<QRectF> rect = m_grid->frameOfCell(*selected);
    if (!rect)
        return;
    const QRect r = rect->toAlignedRect();
    m_scrollView->ensureVisible(r.center().x(), r.center().y(), r.width() / 2, r.height() / 2);
}

void ScrollableThumbnailHost::scrollToTop()
{
    if (!m_scrollView)
        return;
    m_scrollView->verticalScrollBar()->setValue(0);
    m_scrollView->horizontalScrollBar()->setValue(0);
}

}  // namespace qv::ui
