#pragma once

#include <optional>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleUI/OverlayPanel.h"
#include "Snap/PanelPresenting.h"

namespace qv::platform {
class GlobalInputListener;
}

namespace qv::snap {

class LayoutStripView;

/// The layout strip at the top or bottom of a screen, the snap engine's `PanelPresenting`. In drag mode the engine
/// asks it what lies under the pointer and sets its highlights; in interactive mode (opened from the keyboard) it
/// follows the pointer itself, reports a zone click, and hides itself on Escape, on a press outside it or on its
/// close button, then reports the dismissal. Escape and presses elsewhere come from the global input listener,
/// observed only while interactive and never consumed. Points are top-left global; the frame is placed by the
/// bottom-up placement rule against the primary screen's height and converted back before it reaches Qt.
class LayoutPanel final : public ui::OverlayPanel, public PanelPresenting {
    Q_OBJECT
public:
    /// `listener`: where interactive mode watches Escape and presses; none watches nothing (offscreen tests).
    explicit LayoutPanel(platform::GlobalInputListener* listener = nullptr);
    ~LayoutPanel() override;

    LayoutStripView* strip() const { return m_strip; }
    bool isInteractive() const;

    PanelAppearance panelAppearance() const override { return m_appearance; }
    void setPanelAppearance(const PanelAppearance& appearance) override;
    void showPanel(const QList<Layout>& layouts, const QRectF& screen) override;
    void showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen) override;
    void highlightZone(std::optional<qsizetype> zone) override;
    std::optional<ZoneHit> zoneAt(const QPointF& point) const override;
    std::optional<qsizetype> layoutIndexAt(const QPointF& point) const override;
    bool contains(const QPointF& point) const override;
    void highlightLayout(qsizetype layout) override;
    void hidePanel() override;
    /// As `hidePanel`, for code that holds the strip as an overlay panel.
    void dismiss() override;

    /// The frame the strip takes for `size` on `screen` (both top-left) at `position`, against `primaryHeight`.
    static QRectF frameOn(const QSizeF& size, const QRectF& screen, PanelPosition position, qreal primaryHeight);

protected:
    void changeEvent(QEvent* event) override;

private:
    /// The panel's name and title, in the language of the moment.
    void retitle();
    void dismissByUser();
    /// The rounded strip's shape when no compositing manager draws its corners transparent; none otherwise.
    void updateShape();
    void installMonitors();
    void removeMonitors();
    /// The point in the strip's coordinates; none while hidden or outside the frame.
    std::optional<QPointF> local(const QPointF& point) const;

    platform::GlobalInputListener* m_listener;
    LayoutStripView* m_strip;
    PanelAppearance m_appearance{PanelSize::large, PanelPosition::top};
    std::optional<qv::Subscription> m_keyMonitor;
    std::optional<qv::Subscription> m_clickMonitor;
};

}  // namespace qv::snap
