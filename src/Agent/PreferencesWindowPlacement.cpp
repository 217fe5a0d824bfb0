#include "Agent/PreferencesWindowPlacement.h"

#include <algorithm>

namespace qv::agent {

namespace {

int clampedStart(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength)
{
    if (length >= areaLength)
        return int(areaStart);
    return int(std::clamp(start, areaStart, areaStart + areaLength - length));
}

}  // namespace

QRect PreferencesWindowPlacement::keptInside(const QRect& frame, const QRect& area)
{
    return QRect(clampedStart(frame.x(), frame.width(), area.x(), area.width()),
                 clampedStart(frame.y(), frame.height(), area.y(), area.height()), frame.width(), frame.height());
}

std::optional<QRect> PreferencesWindowPlacement::moved(const QRect& window, const std::optional<QRect>& windowScreen,
                                                       const std::optional<Screen>& target)
{
    if (!target)
        return std::nullopt;
    if (windowScreen && *windowScreen == target->frame)
        return std::nullopt;
    const QRect& v = target->available;
    // In 64 bits: the halves of two sizes never overflow.
    const qint64 x = qint64(v.x()) + (qint64(v.width()) - window.width()) / 2;
    const qint64 y = qint64(v.y()) + (qint64(v.height()) - window.height()) / 2;
    const QRect centred(int(std::clamp<qint64>(x, INT_MIN / 2, INT_MAX / 2)),
                        int(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)), window.width(), window.height());
    return keptInside(centred, v);
}

}  // namespace qv::agent
