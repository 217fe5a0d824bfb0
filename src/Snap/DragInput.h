#pragma once

#include <variant>

#include <QPointF>

namespace qv::snap {

/// What the pointer did, as the drag machine takes it; times are seconds on the pointer monitor's steady clock.
/// Payloads compare exactly, unlike QPointF's own fuzzy equality.
namespace draginput {
/// Primary button pressed; `overWindow`: on a window that may be snapped.
struct MouseDown {
    QPointF point;
    double at = 0;
    bool overWindow = false;
    bool operator==(const MouseDown& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at && overWindow == o.overWindow;
    }
};
/// Pointer moved with the button down.
struct Drag {
    QPointF point;
    double at = 0;
    /// The pressed window moves with the pointer.
    bool windowMoved = false;
    /// The engine suppressed snapping for this drag.
    bool suppressed = false;
    bool overPanel = false;
    bool operator==(const Drag& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at && windowMoved == o.windowMoved
               && suppressed == o.suppressed && overPanel == o.overPanel;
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
/// Sent periodically by the owner: dwelling, holding and resting are judged only when an input arrives.
struct Tick {
    double now = 0;
    bool operator==(const Tick&) const = default;
};
/// Pointer moved with the button up; matters only while the panel is latched.
struct Hover {
    QPointF point;
    double at = 0;
    bool overPanel = false;
    bool operator==(const Hover& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at && overPanel == o.overPanel;
    }
};
struct Cancel {
    bool operator==(const Cancel&) const = default;
};
}  // namespace draginput

using DragInput = std::variant<draginput::MouseDown, draginput::Drag, draginput::MouseUp, draginput::Tick,
                               draginput::Hover, draginput::Cancel>;

}  // namespace qv::snap
