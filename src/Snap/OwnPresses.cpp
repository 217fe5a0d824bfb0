#include "Snap/OwnPresses.h"

#include <chrono>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace {

// The two copies of one press are read within moments of each other; a second press at the very same point this
// soon is a double click on what was there.
constexpr std::chrono::milliseconds kSamePressWindow{1000};
constexpr qreal kSamePressDistance = 2;

bool shownWindowAt(const QPointF& global)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        const QRect frame = widget->geometry();
        if (!windowkit::geometry::containsPointInclusive(QRectF(frame), global))
            continue;
        // Outside its shape the press goes to the window below.
        const QRegion mask = widget->mask();
        if (!mask.isEmpty() && !mask.contains((global - QPointF(frame.topLeft())).toPoint()))
            continue;
        return true;
    }
    return false;
}

}  // namespace

OwnPresses& OwnPresses::shared()
{
    static QPointer<OwnPresses> judge;
    if (!judge)
        judge = new OwnPresses(QCoreApplication::instance());
    return *judge;
}

OwnPresses::OwnPresses(QObject* parent) : QObject(parent)
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool OwnPresses::isOwn(const platform::GlobalPointerEvent& event) const
{
    if (shownWindowAt(event.position))
        return true;
    if (!m_last)
        return false;
    const QPointF d = event.position - m_last->position;
    const auto apart = event.receivedAt > m_last->at ? event.receivedAt - m_last->at : m_last->at - event.receivedAt;
    return std::hypot(d.x(), d.y()) <= kSamePressDistance && apart <= kSamePressWindow;
}

bool OwnPresses::eventFilter(QObject* watched, QEvent* event)
{
    // Every widget it passes through: the first one it reaches may take it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
        m_last = Press{static_cast<QMouseEvent*>(event)->globalPosition(), SteadyClock::now()};
    return false;
}

}  // namespace qv::snap

#include "moc_OwnPresses.cpp"
