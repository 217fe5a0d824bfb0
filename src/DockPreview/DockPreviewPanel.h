#pragma once

#include <memory>

#include <QPointer>

#include "DockPreview/DockPreviewPanelPresenting.h"
#include "QuorvelleUI/OverlayPanel.h"

namespace qv::ui {
class PanelBackdropView;
class ScrollableThumbnailHost;
}  // namespace qv::ui

namespace qv::dockpreview {

/// The preview panel: an overlay panel at the pop-up level (override-redirect, never activating, no taskbar
/// entry), so the first click on a thumbnail acts at once. A rounded backdrop holds the thumbnail grid 8 points
/// in from every side, its cells 8 apart; the corners are cut by a window mask. The backdrop is translucent only
/// under a compositing manager. Frames are converted from the bottom-up space against the primary screen's height
/// just before they are set, and back for `frameOnScreen`.
class DockPreviewPanel final : public ui::OverlayPanel, public DockPreviewPanelPresenting {
    Q_OBJECT
public:
    static constexpr qreal padding = 8;
    static constexpr qreal spacing = 8;
    static constexpr qreal backdropCornerRadius = 12;
    /// Share of the available width the grid may take when sizing.
    static constexpr qreal widthShare = 0.6;

    DockPreviewPanel();
    ~DockPreviewPanel() override;

    QSizeF cellSize() const override { return m_cellSize; }
    /// Passed on to the grid only when it differs from the stored size.
    void setCellSize(QSizeF size) override;
    QSizeF sizeFor(const QList<ui::ThumbnailCell>& cells, qreal availableWidth) const override;
    void showCells(const QList<ui::ThumbnailCell>& cells, const QRectF& frame) override;
    void renderCells(const QList<ui::ThumbnailCell>& cells) override;
    void scrollToTop() override;
    void hidePanel() override;
    void closePanel() override;
    bool isPanelVisible() const override;
    QRectF frameOnScreen() const override;
    ui::ThumbnailActionSet thumbnailActions() const override;
    void setThumbnailActions(const ui::ThumbnailActionSet& actions) override;
    void setOnClick(ClickHandler handler) override { m_onClick = std::move(handler); }
    void setOnAction(ActionHandler handler) override { m_onAction = std::move(handler); }

    /// The panel size `cellCount` cells of `cellSize` need: the grid may take `widthShare` of the available width
    /// but never less than one cell; the padding on every side; the height is not capped.
    static QSizeF panelSize(qsizetype cellCount, QSizeF cellSize, qreal availableWidth);

    /// Whether a compositing manager owns the display's selection; true off X11. Asks the server, bounded.
    static bool displayComposites();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Lays the cells out for a frame of this size; the backdrop takes the size the content needs.
    void layOut(const QList<ui::ThumbnailCell>& cells, QSizeF frameSize);
    void cellClicked(qsizetype index);
    void actionTriggered(ui::ThumbnailAction action, qsizetype index);
    void updateMask();

    QSizeF m_cellSize{180, 135};
    QPointer<ui::PanelBackdropView> m_backdrop;
    std::unique_ptr<ui::ScrollableThumbnailHost> m_host;
    ClickHandler m_onClick;
    ActionHandler m_onAction;
};

}  // namespace qv::dockpreview
