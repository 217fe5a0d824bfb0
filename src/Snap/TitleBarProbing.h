#pragma once

#include <QPointF>

namespace qv::snap {

/// Tells the snap engine whether a point lies on a window's title bar: holding a window still by its title bar opens
/// the layout panel, holding it anywhere else does not. Main thread.
class TitleBarProbing {
public:
    TitleBarProbing() = default;
    virtual ~TitleBarProbing() = default;
    TitleBarProbing(const TitleBarProbing&) = delete;
    TitleBarProbing& operator=(const TitleBarProbing&) = delete;

    /// `point` in the global top-left space (Qt logical pixels).
    virtual bool isTitleBar(const QPointF& point) = 0;
};

}  // namespace qv::snap
