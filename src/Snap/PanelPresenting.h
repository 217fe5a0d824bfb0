#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>

#include "Snap/Layout.h"
#include "Snap/PanelAppearance.h"

namespace qv::snap {

/// The layout strip as the snap engine drives it. Points and screens are top-left global coordinates; a panel
/// converts at its own boundary. Every hit test answers nothing or false while the panel is hidden. Main thread.
///
/// The two reports go to handlers its one owner sets (the engine, at construction), so that a widget can implement
/// this next to its own QObject base.
class PanelPresenting {
public:
    struct ZoneHit {
        qsizetype layout = 0;
        qsizetype zone = 0;
        bool operator==(const ZoneHit&) const = default;
    };
    using ZoneClickHandler = std::function<void(qsizetype layout, qsizetype zone)>;
    using DismissHandler = std::function<void()>;

    PanelPresenting() = default;
    virtual ~PanelPresenting() = default;
    PanelPresenting(const PanelPresenting&) = delete;
    PanelPresenting& operator=(const PanelPresenting&) = delete;

    /// Set before every show.
    virtual PanelAppearance panelAppearance() const = 0;
    virtual void setPanelAppearance(const PanelAppearance& appearance) = 0;
    /// The strip of a drag: hit tests only, no clicks.
    virtual void showPanel(const QList<Layout>& layouts, const QRectF& screen) = 0;
    /// The strip whose zones the user clicks.
    virtual void showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen) = 0;
    /// One zone of the active layout, or none.
    virtual void highlightZone(std::optional<qsizetype> zone) = 0;
    virtual std::optional<ZoneHit> zoneAt(const QPointF& point) const = 0;
    /// The miniature under the point; nothing on the close button.
    virtual std::optional<qsizetype> layoutIndexAt(const QPointF& point) const = 0;
    virtual bool contains(const QPointF& point) const = 0;
    /// Makes that layout the active one and clears the zone highlight.
    virtual void highlightLayout(qsizetype layout) = 0;
    /// Hides the strip without reporting a dismissal.
    virtual void hidePanel() = 0;

    void setZoneClickHandler(ZoneClickHandler handler) { m_onZoneClick = std::move(handler); }
    void setDismissHandler(DismissHandler handler) { m_onDismiss = std::move(handler); }

protected:
    /// For the implementation: the user clicked a zone of the interactive strip.
    void reportZoneClick(qsizetype layout, qsizetype zone) const
    {
        if (m_onZoneClick)
            m_onZoneClick(layout, zone);
    }
    /// For the implementation: the user dismissed the interactive strip, which has hidden itself already.
    void reportDismiss() const
    {
        if (m_onDismiss)
            m_onDismiss();
    }

private:
    ZoneClickHandler m_onZoneClick;
    DismissHandler m_onDismiss;
};

}  // namespace qv::snap
