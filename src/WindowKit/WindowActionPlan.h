#pragma once

#include <optional>

#include <QList>
#include <QRectF>

namespace qv::windowkit {

/// The pure half of the four compound window actions: which primitive steps, in which order, an action
/// takes in a given window state, and the two tests the runner and the thumbnail actions share.
class WindowActionPlan final {
public:
    enum class Action { close, minimize, maximize, fill };

    enum class Step {
        exitFullScreen,       ///< remember the window's Spaces, then clear its full-screen state
        awaitFullScreenExit,  ///< bounded wait until it has left full screen; picks the settle pause
        settle,               ///< the pause chosen by the wait before
        deminimize,
        awaitDeminimize,  ///< bounded wait until it is no longer minimised
        raise,            ///< raise the window and activate its application
        enterFullScreen,  ///< final
        fillUsableArea,   ///< final
        close,            ///< final
        minimize,         ///< final
    };

    /// Edge tolerance of `fillsUsableArea`, inclusive.
    static constexpr qreal fillTolerance = 2.0;

    WindowActionPlan() = delete;

    /// Full screen takes precedence over minimised. Every non-empty plan ends with exactly one final
    /// step; `maximize` of a window already in full screen is the empty plan.
    static QList<Step> steps(Action action, bool isFullScreen, bool isMinimized);

    /// Whether a window has finished leaving full screen: it no longer reports full screen, its Space
    /// lookup is not empty, and none of its Spaces now is one it was on before.
    static bool fullScreenExitCompleted(bool isFullScreen, const QList<quint64>& before, const QList<quint64>& now);

    /// Whether a frame already fills a usable area: every edge within the tolerance. Both in the same
    /// space; false when either is absent.
    static bool fillsUsableArea(const std::optional<QRectF>& frame, const std::optional<QRectF>& usable);
};

}  // namespace qv::windowkit
