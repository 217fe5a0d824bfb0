#include "DockPreview/ClickCounter.h"

#include <cmath>

#include <QGuiApplication>
#include <QStyleHints>

namespace qv::dockpreview {

ClickCounter::Settings ClickCounter::Settings::system()
{
    return {[] {
                if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                    return 0.4;
                return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
            },
            []() -> qreal {
                if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                    return 5;
                return QGuiApplication::styleHints()->mouseDoubleClickDistance();
            }};
}

ClickCounter::ClickCounter(Settings settings) : m_settings(std::move(settings)) {}

int ClickCounter::press(double time, QPointF position)
{
    int count = 1;
    if (m_last) {
        const double elapsed = time - m_last->time;
        const qreal distance = m_settings.distance();
        // Not-a-number on any side fails every comparison: a new run.
        const bool soon = elapsed >= 0 && elapsed < m_settings.interval();
        const bool near = std::abs(position.x() - m_last->position.x()) <= distance
                          && std::abs(position.y() - m_last->position.y()) <= distance;
        if (soon && near)
            count = m_last->count + 1;
    }
    m_last = Last{time, position, count};
    return count;
}

}  // namespace qv::dockpreview
