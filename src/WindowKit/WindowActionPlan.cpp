#include "WindowKit/WindowActionPlan.h"

#include <algorithm>

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

QList<WindowActionPlan::Step> WindowActionPlan::steps(Action action, bool isFullScreen, bool isMinimized)
{
    using enum Step;
    // Out of full screen (exit, wait, settle) before anything else; out of the Dock before closing,
    // entering full screen or filling. A minimised window is closed without being raised.
    switch (action) {
    case Action::close:
        if (isFullScreen)
            return {exitFullScreen, awaitFullScreenExit, settle, close};
        if (isMinimized)
            return {deminimize, awaitDeminimize, close};
        return {close};
    case Action::minimize:
        if (isFullScreen)
            return {exitFullScreen, awaitFullScreenExit, settle, minimize};
        return {minimize};
    case Action::maximize:
        if (isFullScreen)
            return {};
        if (isMinimized)
            return {deminimize, awaitDeminimize, raise, enterFullScreen};
        return {raise, enterFullScreen};
    case Action::fill:
        if (isFullScreen)
            return {exitFullScreen, awaitFullScreenExit, settle, raise, fillUsableArea};
        if (isMinimized)
            return {deminimize, awaitDeminimize, raise, fillUsableArea};
        return {raise, fillUsableArea};
    }
    return {};
}

bool WindowActionPlan::fullScreenExitCompleted(bool isFullScreen, const QList<quint64>& before,
                                               const QList<quint64>& now)
{
    if (isFullScreen || now.isEmpty())
        return false;
    // Leaving full screen moves the window from its own Space back to an ordinary one.
    return std::none_of(now.cbegin(), now.cend(), [&before](quint64 space) { return before.contains(space); });
}

bool WindowActionPlan::fillsUsableArea(const std::optional<QRectF>& frame, const std::optional<QRectF>& usable)
{
    return frame && usable && geometry::edgesWithin(*frame, *usable, fillTolerance);
}

}  // namespace qv::windowkit
