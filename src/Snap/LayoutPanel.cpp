#include "Snap/LayoutPanel.h"

#include <cmath>

#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QToolButton>

#include "PlatformX11/CompositorWatch.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/OwnPresses.h"
#include "Snap/LayoutStripView.h"
#include "Snap/PanelPlacement.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/Geometry.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {

using windowkit::CoordinateSpace;
namespace geometry = qv::windowkit::geometry;

LayoutPanel::LayoutPanel(platform::GlobalInputListener* listener)
    : OverlayPanel(floatingLevel), m_listener(listener), m_strip(new LayoutStripView)
{
    setObjectName(QStringLiteral("snap.panel"));
    retitle();
    setContentView(m_strip);
    m_strip->setMetrics(LayoutStripMetrics(m_appearance.size));
    connect(m_strip, &LayoutStripView::zoneClicked, this,
            [this](qsizetype layout, qsizetype zone) { reportZoneClick(layout, zone); });
    connect(m_strip->closeButton(), &QToolButton::clicked, this, &LayoutPanel::dismissByUser);
    connect(&platform::CompositorWatch::shared(), &platform::CompositingSensing::compositingChanged, this, [this] {
        if (isVisible())
            updateShape();
    });
}

LayoutPanel::~LayoutPanel()
{
    removeMonitors();
}

void LayoutPanel::retitle()
{
    const QString title = L::string(QStringLiteral("snap.panel.title"));
    setWindowTitle(title);
    setAccessibleName(title);
}

void LayoutPanel::changeEvent(QEvent* event)
{
    // The panel lives as long as the module: its name follows the suite's language.
    if (event->type() == QEvent::LanguageChange)
        retitle();
    OverlayPanel::changeEvent(event);
}

bool LayoutPanel::isInteractive() const
{
    return isVisible() && m_keyMonitor.has_value();
}

void LayoutPanel::setPanelAppearance(const PanelAppearance& appearance)
{
    const PanelSize previous = m_appearance.size;
    m_appearance = appearance;
    // A new position waits for the next show; a new scale redraws the strip in its old frame.
    if (appearance.size != previous)
        m_strip->setMetrics(LayoutStripMetrics(appearance.size));
}

QRectF LayoutPanel::frameOn(const QSizeF& size, const QRectF& screen, PanelPosition position, qreal primaryHeight)
{
    const QRectF bottomUp = CoordinateSpace::toAppKit(screen, primaryHeight);
    return CoordinateSpace::toAccessibility(PanelPlacement::frame(size, bottomUp, position), primaryHeight);
}

void LayoutPanel::showPanel(const QList<Layout>& layouts, const QRectF& screen)
{
    removeMonitors();
    m_strip->setTracksHover(false);
    m_strip->setHighlightedZone(std::nullopt);
    m_strip->setLayouts(layouts);
    m_strip->setActiveLayout(0);
    const QSizeF size = m_strip->stripSize();
    const QRectF frame = frameOn(size, screen, m_appearance.position, windowkit::ScreenFrames::primaryHeight());
    const QRect rect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(size.width())),
                     int(std::lround(size.height())));
    m_strip->setGeometry(0, 0, rect.width(), rect.height());
    setGeometry(rect);
    updateShape();
    show();
    raise();
}

void LayoutPanel::updateShape()
{
    if (platform::CompositorWatch::shared().isCompositing()) {
        clearMask();
        return;
    }
    // Without a compositing manager the corners outside the rounded strip would show black: the window takes the
    // strip's shape, and the display shows there instead.
    QPainterPath path;
    const qreal radius = LayoutStripView::cornerRadius * m_strip->metrics().scale();
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void LayoutPanel::showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen)
{
    showPanel(layouts, screen);
    m_strip->setTracksHover(true);
    installMonitors();
}

void LayoutPanel::highlightZone(std::optional<qsizetype> zone)
{
    m_strip->setHighlightedZone(zone);
}

std::optional<QPointF> LayoutPanel::local(const QPointF& point) const
{
    if (!isVisible() || !geometry::containsPoint(QRectF(geometry()), point))
        return std::nullopt;
    return point - QPointF(geometry().topLeft());
}

std::optional<PanelPresenting::ZoneHit> LayoutPanel::zoneAt(const QPointF& point) const
{
    const auto p = local(point);
    return p ? m_strip->zoneAt(*p) : std::nullopt;
}

std::optional<qsizetype> LayoutPanel::layoutIndexAt(const QPointF& point) const
{
    const auto p = local(point);
    return p ? m_strip->layoutIndexAt(*p) : std::nullopt;
}

bool LayoutPanel::contains(const QPointF& point) const
{
    return local(point).has_value();
}

void LayoutPanel::highlightLayout(qsizetype layout)
{
    m_strip->setActiveLayout(layout);
    m_strip->setHighlightedZone(std::nullopt);
}

void LayoutPanel::hidePanel()
{
    removeMonitors();
    m_strip->setTracksHover(false);
    m_strip->setHighlightedZone(std::nullopt);
    OverlayPanel::dismiss();
}

void LayoutPanel::dismiss()
{
    hidePanel();
}

void LayoutPanel::dismissByUser()
{
    hidePanel();
    reportDismiss();
}

void LayoutPanel::installMonitors()
{
    if (m_keyMonitor || !m_listener)
        return;
    ui::OwnPresses::shared();
    const QPointer<LayoutPanel> self(this);
    m_keyMonitor = m_listener->observeEscape([self] {
        if (self)
            self->dismissByUser();
    });
    if (!m_keyMonitor)
        return;
    m_clickMonitor = m_listener->observePointer([self](const platform::GlobalPointerEvent& event) {
        const bool press = event.kind == platform::GlobalPointerEvent::Kind::press;
        if (self && press && (event.button == 1 || event.button == 3) && self->isVisible()
            && !geometry::containsPoint(QRectF(self->geometry()), event.position)
            && !ui::OwnPresses::shared().isOwn(event.position, event.receivedAt))
            self->dismissByUser();
    });
}

void LayoutPanel::removeMonitors()
{
    m_keyMonitor.reset();
    m_clickMonitor.reset();
}

}  // namespace qv::snap

#include "moc_LayoutPanel.cpp"
