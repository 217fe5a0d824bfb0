#include "Snap/LayoutStripView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/AccessibleButtonElement.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace geometry = qv::windowkit::geometry;
using ui::SystemColor;
using ui::SystemPalette;

namespace {

/// The strip as a list of its layouts, the close button after them.
class LayoutStripAccessible final : public QAccessibleWidget {
public:
    explicit LayoutStripAccessible(LayoutStripView* strip) : QAccessibleWidget(strip, QAccessible::List) {}

    int childCount() const override { return int(items().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> layouts = items();
        if (index >= 0 && index < layouts.size())
            return layouts[index];
        return QAccessibleWidget::child(index - int(layouts.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<QAccessibleInterface*> layouts = items();
        if (const qsizetype index = layouts.indexOf(const_cast<QAccessibleInterface*>(child)); index >= 0)
            return int(index);
        const int other = QAccessibleWidget::indexOfChild(child);
        return other < 0 ? -1 : other + int(layouts.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessibleInterface* item : items())
            if (item->rect().contains(x, y))
                return item;
        return QAccessibleWidget::childAt(x, y);
    }

private:
    QList<QAccessibleInterface*> items() const
    {
        return static_cast<LayoutStripView*>(widget())->accessibilityChildren();
    }
};

QAccessibleInterface* stripFactory(const QString&, QObject* object)
{
    if (auto* strip = qobject_cast<LayoutStripView*>(object))
        return new LayoutStripAccessible(strip);
    return nullptr;
}

void installAccessibilityFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(stripFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceSelection(QAccessibleInterface* item)
{
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

LayoutStripView::LayoutStripView(QWidget* parent) : QWidget(parent), m_closeButton(new QToolButton(this))
{
    installAccessibilityFactory();
    setObjectName(QStringLiteral("snap.panel.strip"));
    m_closeButton->setObjectName(QStringLiteral("snap.panel.cancel"));
    nameControls();
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->installEventFilter(this);
    placeCloseButton();
}

LayoutStripView::~LayoutStripView()
{
    dropAccessibilityCache();
}

void LayoutStripView::nameControls()
{
    // The layouts' names are the suite's language's too.
    dropAccessibilityCache();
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
    dropAccessibilityCache();
    placeCloseButton();
    update();
}

void LayoutStripView::setActiveLayout(qsizetype layout)
{
    if (layout == m_activeLayout)
        return;
    const qsizetype was = m_activeLayout;
    m_activeLayout = layout;
    update();
    if (m_items && QAccessible::isActive())
        for (const qsizetype changed : {was, layout})
            if (changed >= 0 && changed < m_items->size())
                announceSelection((*m_items)[changed]);
}

QList<QAccessibleInterface*> LayoutStripView::accessibilityChildren()
{
    if (m_items)
        return *m_items;
    QList<QAccessibleInterface*> items;
    const QPointer<LayoutStripView> self(this);
    for (qsizetype index = 0; index < m_layouts.size(); ++index) {
        const Layout& layout = m_layouts[index];
        // A zone is what a click picks: the item itself has nothing to press.
        auto* item = new AccessibleButtonElement(
            this, {layout.isFactory ? L::string(layout.nameKey) : layout.nameKey, {}, {}}, [] { return true; }, {},
            [self, index] {
                if (!self || !self->isVisible() || index >= self->m_layouts.size())
                    return QRect();
                const QRect local = self->miniatureRect(index).toAlignedRect();
                return QRect(self->mapToGlobal(local.topLeft()), local.size());
            });
        item->setRole(QAccessible::ListItem);
        item->setStates([self, index] {
            QAccessible::State s;
            s.selectable = true;
            s.selected = self && self->m_activeLayout == index;
            s.invisible = !self || !self->isVisible();
            return s;
        });
        QAccessible::registerAccessibleInterface(item);
        items.append(item);
    }
    m_items = items;
    return items;
}

void LayoutStripView::dropAccessibilityCache()
{
    if (!m_items)
        return;
    const QList<QAccessibleInterface*> items = *m_items;
    m_items.reset();
    for (QAccessibleInterface* item : items)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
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
