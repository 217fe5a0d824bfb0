#include "DockPreview/FakeDockPreviewPanel.h"

namespace qv::dockpreview {

QSizeF FakeDockPreviewPanel::sizeFor(const QList<ui::ThumbnailCell>& cells, qreal availableWidth) const
{
    lastAvailableWidth = availableWidth;
    return {m_cellSize.width() * qreal(cells.size()), m_cellSize.height()};
}

void FakeDockPreviewPanel::showCells(const QList<ui::ThumbnailCell>& cells, const QRectF& frame)
{
    m_lastCells = cells;
    m_shownFrames.append(frame);
    m_visible = true;
}

void FakeDockPreviewPanel::renderCells(const QList<ui::ThumbnailCell>& cells)
{
    m_lastCells = cells;
    ++m_renderCount;
}

void FakeDockPreviewPanel::closePanel()
{
    m_visible = false;
    ++m_closeCount;
}

QRectF FakeDockPreviewPanel::frameOnScreen() const
{
    return m_shownFrames.isEmpty() ? QRectF() : m_shownFrames.last();
}

void FakeDockPreviewPanel::click(qsizetype index) const
{
    if (m_onClick)
        m_onClick(index);
}

void FakeDockPreviewPanel::triggerAction(ui::ThumbnailAction action, qsizetype index) const
{
    if (m_onAction)
        m_onAction(action, index);
}

}  // namespace qv::dockpreview
