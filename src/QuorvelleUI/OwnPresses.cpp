#include "QuorvelleUI/OwnPresses.h"

#include <chrono>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "WindowKit/Geometry.h"

namespace qv::ui {

namespace {

// The two copies of one press are read within moments of each other; a second press at the very same point this
// soon is a double click on what was there.
constexpr std::chrono::milliseconds kSamePressWindow{1000};
constexpr qreal kSamePressDistance = 2;

// Whether `window` is `within` or a window it parents, such as a popup menu of its own.
bool belongs(const QWidget* window, const QWidget* within)
{
    if (!within)
        return true;
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == within)
            return true;
    }
    return false;
}

bool shownWindowAt(const QPointF& global, const QWidget* within)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowFlags().testFlag(Qt::WindowTransparentForInput)
            || !belongs(widget, within))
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

bool OwnPresses::isOwn(QPointF position, SteadyClock::time_point readAt, const QWidget* within) const
{
    if (shownWindowAt(position, within))
        return true;
    if (!m_last || (within && !m_last->windows.contains(within)))
        return false;
    const QPointF d = position - m_last->position;
    const auto apart = readAt > m_last->at ? readAt - m_last->at : m_last->at - readAt;
    return std::hypot(d.x(), d.y()) <= kSamePressDistance && apart <= kSamePressWindow;
}

bool OwnPresses::eventFilter(QObject* watched, QEvent* event)
{
    // Every widget it passes through: the first one it reaches may take it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        QList<QPointer<const QWidget>> windows;
        for (const QWidget* w = static_cast<QWidget*>(watched)->window(); w; w = w->parentWidget())
            windows.append(w);
        m_last = Press{static_cast<QMouseEvent*>(event)->globalPosition(), SteadyClock::now(), std::move(windows)};
    }
    return false;
}

}  // namespace qv::ui

#include "moc_OwnPresses.cpp"
