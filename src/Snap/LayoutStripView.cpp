#include "Snap/LayoutStripView.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace geometry = qv::windowkit::geometry;
using ui::SystemColor;
using ui::SystemPalette;

LayoutStripView::LayoutStripView(QWidget* parent) : QWidget(parent), m_closeButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("snap.panel.strip"));
    m_closeButton->setObjectName(QStringLiteral("snap.panel.cancel"));
    nameControls();
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->installEventFilter(this);
    placeCloseButton();
}

void LayoutStripView::nameControls()
{
    setAccessibleName(L::string(QStringLiteral("snap.panel.strip")));
    const QString cancel = L::string(QStringLiteral("snap.panel.cancel"));
    m_closeButton->setAccessibleName(cancel);
    setRerurToolTip(m_closeButton, cancel);
}

void LayoutStripView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The panel lives as long as the module: the strip and its button follow the suite's language.
    if (event->type() == QEvent::LanguageChange)
        nameControls();
}

bool LayoutStripView::eventFilter(QObject* watched, QEvent* event)
{
    // The button takes the pointer's events from the strip: over it no zone is under the pointer.
    if (watched == m_closeButton && event->type() == QEvent::Enter && m_tracksHover)
        setHighlightedZone(std::nullopt);
    return QWidget::eventFilter(watched, event);
}

void LayoutStripView::setMetrics(const LayoutStripMetrics& metrics)
{
    if (metrics == m_metrics)
        return;
    m_metrics = metrics;
    placeCloseButton();
    update();
}

void LayoutStripView::setLayouts(const QList<Layout>& layouts)
{
    if (layouts == m_layouts)
        return;
    m_layouts = layouts;
    placeCloseButton();
    update();
}

void LayoutStripView::setActiveLayout(qsizetype layout)
{
    if (layout == m_activeLayout)
        return;
    m_activeLayout = layout;
    update();
}

void LayoutStripView::setHighlightedZone(std::optional<qsizetype> zone)
{
    if (zone == m_highlightedZone)
        return;
    m_highlightedZone = zone;
    update();
}

void LayoutStripView::setTracksHover(bool tracks)
{
    m_tracksHover = tracks;
    setMouseTracking(tracks);
}

QSizeF LayoutStripView::stripSize() const
{
    return m_metrics.size(m_layouts.size());
}

QRectF LayoutStripView::miniatureRect(qsizetype layout) const
{
    const QSizeF m = m_metrics.miniature();
    return {m_metrics.padding() + double(layout) * (m.width() + m_metrics.gap()), m_metrics.padding(), m.width(),
            m.height()};
}

QRectF LayoutStripView::closeButtonRect() const
{
    return m_metrics.closeButtonRect(m_layouts.size());
}

QRectF LayoutStripView::zoneRect(qsizetype layout, qsizetype zone) const
{
    return m_layouts[layout].zones[zone].rect(miniatureRect(layout), 1.0);
}

std::optional<qsizetype> LayoutStripView::layoutIndexAt(const QPointF& point) const
{
    if (geometry::containsPoint(closeButtonRect(), point))
        return std::nullopt;
    for (qsizetype i = 0; i < m_layouts.size(); ++i)
        if (geometry::containsPoint(miniatureRect(i), point))
            return i;
    return std::nullopt;
}

std::optional<PanelPresenting::ZoneHit> LayoutStripView::zoneAt(const QPointF& point) const
{
    const auto layout = layoutIndexAt(point);
    if (!layout)
        return std::nullopt;
    for (qsizetype z = 0; z < m_layouts[*layout].zones.size(); ++z)
        if (geometry::containsPoint(zoneRect(*layout, z), point))
            return PanelPresenting::ZoneHit{*layout, z};
    return std::nullopt;
}

void LayoutStripView::placeCloseButton()
{
    const QRect frame = closeButtonRect().toAlignedRect();
    if (frame.size() != m_closeButton->size() || m_closeButton->icon().isNull()) {
        // The symbol in the secondary label colour, drawn at the button's size.
        QPixmap image(frame.size() * devicePixelRatioF());
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ui::SymbolImages::draw(painter, QStringLiteral("xmark.circle.fill"), QRectF(QPointF(), frame.size()).center(),
                               frame.width(), SystemPalette::color(SystemColor::secondaryLabel));
        painter.end();
        m_closeButton->setIcon(QIcon(image));
        m_closeButton->setIconSize(frame.size());
    }
    m_closeButton->setGeometry(frame);
}

void LayoutStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = m_metrics.scale();
    QColor background = SystemPalette::color(SystemColor::windowBackground);
    // Without a compositing manager the alpha would come out black; the window is opaque then.
    if (testAttribute(Qt::WA_TranslucentBackground))
        background.setAlphaF(0.96f);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), cornerRadius * s, cornerRadius * s);
    painter.fillPath(strip, background);
    const QColor accent = SystemPalette::color(SystemColor::controlAccent);
    const QColor unemphasized = SystemPalette::color(SystemColor::unemphasizedSelectedContentBackground);
    const QColor separator = SystemPalette::color(SystemColor::separator);
    for (qsizetype i = 0; i < m_layouts.size(); ++i) {
        const bool active = i == m_activeLayout;
        for (qsizetype z = 0; z < m_layouts[i].zones.size(); ++z) {
            QPainterPath path;
            path.addRoundedRect(zoneRect(i, z), 3, 3);
            painter.fillPath(path, active && m_highlightedZone == z ? accent : unemphasized);
            painter.strokePath(path, QPen(active ? accent : separator, active ? 1.5 : 0.5));
        }
    }
}

void LayoutStripView::hover(const QPointF& point)
{
    if (!m_tracksHover)
        return;
    if (!geometry::containsPoint(closeButtonRect(), point)) {
        if (const auto layout = layoutIndexAt(point))
            setActiveLayout(*layout);
    }
    const auto hit = zoneAt(point);
    setHighlightedZone(hit && hit->layout == m_activeLayout ? std::optional(hit->zone) : std::nullopt);
}

void LayoutStripView::mouseMoveEvent(QMouseEvent* event)
{
    hover(event->position());
}

void LayoutStripView::enterEvent(QEnterEvent* event)
{
    hover(event->position());
}

void LayoutStripView::leaveEvent(QEvent*)
{
    setHighlightedZone(std::nullopt);
}

void LayoutStripView::mousePressEvent(QMouseEvent* event)
{
    if (const auto hit = zoneAt(event->position()))
        Q_EMIT zoneClicked(hit->layout, hit->zone);
}

}  // namespace qv::snap

#include "moc_LayoutStripView.cpp"
