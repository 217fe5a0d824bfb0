#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "QuorvelleUI/OverlayPanel.h"
#include "Switcher/SwitcherPanelPresenting.h"

namespace qv::platform {
class CompositingSensing;
}

namespace qv::ui {
class PanelBackdropView;
class ScrollableThumbnailHost;
}  // namespace qv::ui

namespace qv::switcher {

/// The switcher panel: an overlay panel at the floating level (override-redirect, never activating) holding the
/// thumbnail grid 20 points in from every side, scrolling when its rows pass 0.8 of the screen's usable height.
/// The panel is resized and re-centred only when its content size changes, so new images and a moving highlight
/// never move it. The card is opaque: without a compositing manager a translucent window shows whatever lay beneath
/// it when it was mapped. Without one the window is also cut to the card's rounded shape, or its corners show black.
class SwitcherPanel final : public ui::OverlayPanel, public SwitcherPanelPresenting {
    Q_OBJECT
public:
    static constexpr qreal padding = 20;
    static constexpr qreal backdropCornerRadius = 14;
    static constexpr qreal screenShare = 0.8;
    /// Content area when no screen is known.
    static constexpr QSizeF fallbackArea{1152, 720};

    /// Follows the process's compositing watch.
    SwitcherPanel();
    explicit SwitcherPanel(platform::CompositingSensing& compositing);
    ~SwitcherPanel() override;

    void render(const QList<ui::ThumbnailCell>& cells, qsizetype selected) override;
    void show(std::optional<QRectF> usableFrame) override;
    void hide() override;
    void close() override;
    QSizeF cellSize() const override { return m_cellSize; }
    void setCellSize(QSizeF size) override;
    ui::ThumbnailActionSet actions() const override;
    void setActions(const ui::ThumbnailActionSet& actions) override;
    void setOnHover(IndexHandler handler) override { m_onHover = std::move(handler); }
    void setOnClick(IndexHandler handler) override { m_onClick = std::move(handler); }
    void setOnAction(ActionHandler handler) override { m_onAction = std::move(handler); }

    /// The content size last applied; empty before the first.
    QSizeF appliedContentSize() const { return m_applied; }
    bool isScrolling() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    /// The panel's name and title, in the language of the moment.
    void retitle();
    /// The usable frame the panel is on (bottom-up), else the primary screen's; none without screens.
    std::optional<QRectF> currentArea() const;
    QSizeF layOutWithin(std::optional<QRectF> area);
    void apply(QSizeF size);
    void centreIn(const QRectF& usableFrame);
    void updateShape();

    platform::CompositingSensing& m_compositing;
    QSizeF m_cellSize{200, 150};
    QSizeF m_applied;
    std::optional<QRectF> m_shownOn;
    QPointer<ui::PanelBackdropView> m_backdrop;
    std::unique_ptr<ui::ScrollableThumbnailHost> m_host;
    IndexHandler m_onHover;
    IndexHandler m_onClick;
    ActionHandler m_onAction;
};

}  // namespace qv::switcher
