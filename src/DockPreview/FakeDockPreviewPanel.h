#pragma once

#include <optional>

#include "DockPreview/DockPreviewPanelPresenting.h"

namespace qv::dockpreview {

/// A panel that records what it is asked and sizes every set of cells as one row.
class FakeDockPreviewPanel final : public DockPreviewPanelPresenting {
public:
    QSizeF cellSize() const override { return m_cellSize; }
    void setCellSize(QSizeF size) override { m_cellSize = size; }
    QSizeF sizeFor(const QList<ui::ThumbnailCell>& cells, qreal availableWidth) const override;
    void showCells(const QList<ui::ThumbnailCell>& cells, const QRectF& frame) override;
    void renderCells(const QList<ui::ThumbnailCell>& cells) override;
    void scrollToTop() override { ++m_scrollToTopCount; }
    void hidePanel() override { m_visible = false; }
    void closePanel() override;
    bool isPanelVisible() const override { return m_visible; }
    QRectF frameOnScreen() const override;
    ui::ThumbnailActionSet thumbnailActions() const override { return m_actions; }
    void setThumbnailActions(const ui::ThumbnailActionSet& actions) override { m_actions = actions; }
    void setOnClick(ClickHandler handler) override { m_onClick = std::move(handler); }
    void setOnAction(ActionHandler handler) override { m_onAction = std::move(handler); }

    /// What a click on cell `index` or its action button would report; nothing when no handler is set.
    void click(qsizetype index) const;
    void triggerAction(ui::ThumbnailAction action, qsizetype index) const;

    const QList<ui::ThumbnailCell>& lastCells() const { return m_lastCells; }
    const QList<QRectF>& shownFrames() const { return m_shownFrames; }
    int renderCount() const { return m_renderCount; }
    int closeCount() const { return m_closeCount; }
    int scrollToTopCount() const { return m_scrollToTopCount; }
    /// The width of the last `size` request.
    mutable std::optional<qreal> lastAvailableWidth;

private:
    QSizeF m_cellSize{180, 135};
    ui::ThumbnailActionSet m_actions = ui::ThumbnailActions::defaultEnabled();
    ClickHandler m_onClick;
    ActionHandler m_onAction;
    QList<ui::ThumbnailCell> m_lastCells;
    QList<QRectF> m_shownFrames;
    bool m_visible = false;
    int m_renderCount = 0;
    int m_closeCount = 0;
    int m_scrollToTopCount = 0;
};

}  // namespace qv::dockpreview
