#include "PaintApp/RulerView.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "PaintApp/CanvasView.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/RulerTicks.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using paint::LengthUnit;
using paint::RulerTicks;
using ui::SystemColor;
using ui::SystemPalette;

namespace {

const QFont& labelFont()
{
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(9);
        return f;
    }();
    return font;
}

QString titleKey(LengthUnit unit)
{
    return QStringLiteral("paint.properties.unit.") + rawString(unit);
}

}  // namespace

RulerView::RulerView(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("paint.horizontalRuler")
                                                : QStringLiteral("paint.verticalRuler"));
    setAccessibleName(L::string(orientation == Qt::Horizontal ? QStringLiteral("paint.ruler.horizontal")
                                                              : QStringLiteral("paint.ruler.vertical")));
    const int thickness = int(RulerTicks::thickness);
    if (orientation == Qt::Horizontal)
        setFixedHeight(thickness);
    else
        setFixedWidth(thickness);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerView::setUnit(LengthUnit unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    update();
}

void RulerView::setClientView(QWidget* client)
{
    if (client == m_client)
        return;
    if (m_client)
        m_client->removeEventFilter(this);
    m_client = client;
    if (client)
        client->installEventFilter(this);
    update();
}

void RulerView::setCursorPixel(std::optional<qint64> pixel)
{
    if (pixel == m_cursorPixel)
        return;
    const std::optional<qint64> old = std::exchange(m_cursorPixel, pixel);
    if (!isVisible())
        return;
    for (const std::optional<qint64>& p : {old, pixel}) {
        if (p)
            update(markerStrip(*p).toAlignedRect());
    }
}

double RulerView::backingScale() const
{
    const double b = devicePixelRatioF();
    return std::isfinite(b) && b > 0 ? b : 1;
}

QPointF RulerView::canvasOrigin() const
{
    if (!m_client)
        return {};
    if (m_client->window() == window())
        return mapFrom(window(), m_client->mapTo(window(), QPointF()));
    return mapFromGlobal(m_client->mapToGlobal(QPointF()));
}

double RulerView::position(qint64 pixel) const
{
    const auto* canvas = qobject_cast<const CanvasView*>(m_client.data());
    if (!canvas)
        return 0;
    const double b = backingScale();
    const QPointF at = canvasOrigin() + canvas->scale().viewPoint({pixel, pixel}, QPointF());
    const double coordinate = m_orientation == Qt::Horizontal ? at.x() : at.y();
    return std::floor(coordinate * b) / b;
}

QRectF RulerView::markerStrip(qint64 pixel) const
{
    const double p = position(pixel);
    const QRectF bounds = rect();
    if (m_orientation == Qt::Horizontal)
        return QRectF(p - 1, bounds.top(), 3, bounds.height());
    return QRectF(bounds.left(), p - 1, bounds.width(), 3);
}

void RulerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QRectF dirty = QRectF(event->rect()) & bounds;
    painter.fillRect(dirty, SystemPalette::color(SystemColor::controlBackground));
    const auto* canvas = qobject_cast<const CanvasView*>(m_client.data());
    if (!canvas || dirty.isEmpty())
        return;
    const bool horizontal = m_orientation == Qt::Horizontal;
    const paint::CanvasScale scale = canvas->scale();
    const double s = scale.pointsPerPixel();
    if (!(std::isfinite(s) && s > 0))
        return;
    const double b = backingScale();
    const QPointF origin = canvasOrigin();

    const paint::PixelRect pixels = scale.pixelRect(dirty.translated(-origin), QPointF());
    // Zooms run from 10 % to 1600 %, so the reach stays within a few thousand pixels.
    const qint64 reach = qint64(std::ceil(labelReach / s));
    const qint64 start = horizontal ? pixels.x : pixels.y;
    const qint64 length = horizontal ? pixels.width : pixels.height;
    const QList<RulerTicks::Mark> marks =
        RulerTicks::marks(start - reach, start + length, scale, m_unit, dotsPerInch, L::locale());

    const auto aligned = [&](qint64 pixel) {
        const double coordinate = (horizontal ? origin.x() : origin.y()) + double(pixel) * s;
        return std::floor(coordinate * b) / b;
    };
    const QColor secondary = SystemPalette::color(SystemColor::secondaryLabel);
    QList<QLineF> ticks;
    ticks.reserve(marks.size());
    for (const RulerTicks::Mark& mark : marks) {
        const double t = aligned(mark.pixel) + 0.5;
        ticks.append(horizontal ? QLineF(t, bounds.bottom() - mark.height, t, bounds.bottom())
                                : QLineF(bounds.right() - mark.height, t, bounds.right(), t));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(secondary, 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(ticks);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    for (const RulerTicks::Mark& mark : marks) {
        if (!mark.label)
            continue;
        const double u = aligned(mark.pixel) + 2;
        if (horizontal) {
            painter.drawText(QPointF(u, 1 + metrics.ascent()), *mark.label);
            continue;
        }
        // Read from bottom to top, ending just past the tick.
        painter.save();
        painter.translate(1, u + std::ceil(metrics.horizontalAdvance(*mark.label)));
        painter.rotate(-90);
        painter.drawText(QPointF(0, metrics.ascent()), *mark.label);
        painter.restore();
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(SystemPalette::color(SystemColor::separator), 1));
    if (horizontal)
        painter.drawLine(QLineF(dirty.left(), bounds.bottom() - 0.5, dirty.right(), bounds.bottom() - 0.5));
    else
        painter.drawLine(QLineF(bounds.right() - 0.5, dirty.top(), bounds.right() - 0.5, dirty.bottom()));

    if (m_cursorPixel) {
        const double m = position(*m_cursorPixel) + 0.5;
        painter.setPen(QPen(SystemPalette::color(SystemColor::label), 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(horizontal ? QLineF(m, bounds.top(), m, bounds.bottom())
                                    : QLineF(bounds.left(), m, bounds.right(), m));
    }
}

void RulerView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paint.ruler.unitMenu"));
    menu->setAccessibleName(QStringLiteral("Ruler units"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (LengthUnit unit : allCases<LengthUnit>()) {
        QAction* item = menu->addAction(L::string(titleKey(unit)));
        item->setObjectName(QStringLiteral("paint.ruler.unit.") + rawString(unit));
        item->setCheckable(true);
        item->setChecked(unit == m_unit);
        item->setData(rawString(unit));
        connect(item, &QAction::triggered, this, [this, item] { unitPicked(item->data()); });
    }
    menu->popup(event->globalPos());
    event->accept();
}

void RulerView::unitPicked(const QVariant& data)
{
    if (data.typeId() != QMetaType::QString)
        return;
    if (const std::optional<LengthUnit> unit = enumFromString<LengthUnit>(data.toString()))
        Q_EMIT unitRequested(*unit);
}

bool RulerView::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling moves the canvas and zooming resizes it: either shifts every tick.
    if (watched == m_client && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::paintapp

#include "moc_RulerView.cpp"
