#pragma once

#include <variant>

#include <QPointF>

namespace qv::snap {

/// What the pointer monitor hands the snap engine: the left button system-wide, poll ticks and Escape. Points are
/// top-left global coordinates (Qt logical pixels); times are seconds on the monitor's steady clock. Payloads
/// compare exactly, unlike QPointF's own fuzzy equality.
namespace pointerevent {
struct MouseDown {
    QPointF point;
    double at = 0;
    bool operator==(const MouseDown& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at;
    }
};
/// Moved with the left button down; `suppressed` while Super is held.
struct Drag {
    QPointF point;
    double at = 0;
    bool suppressed = false;
    bool operator==(const Drag& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at && suppressed == o.suppressed;
    }
};
struct MouseUp {
    QPointF point;
    double at = 0;
    bool operator==(const MouseUp& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at;
    }
};
struct Tick {
    double now = 0;
    bool operator==(const Tick&) const = default;
};
/// A poll tick with the button up while the engine wants the pointer.
struct Hover {
    QPointF point;
    double at = 0;
    bool operator==(const Hover& o) const { return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at; }
};
/// Escape during a drag.
struct Cancel {
    bool operator==(const Cancel&) const = default;
};
}  // namespace pointerevent

using PointerEvent = std::variant<pointerevent::MouseDown, pointerevent::Drag, pointerevent::MouseUp,
                                  pointerevent::Tick, pointerevent::Hover, pointerevent::Cancel>;

}  // namespace qv::snap
