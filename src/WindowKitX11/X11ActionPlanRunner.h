#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>

#include "WindowKit/WindowActionPlan.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

class X11WindowService;

/// Carries out the compound window actions (close, minimise, full screen, fill) step by step as
/// `WindowActionPlan` lists them. A step that must wait for the window manager polls the window's state on a timer
/// of the main loop, bounded, and then goes on whether or not the state came; the caller is never blocked.
///
/// On X11 leaving full screen is a state change, not a change of desktop, so the exit wait watches
/// _NET_WM_STATE and never waits for a Space change. The final step waits for its state too (minimised, in full
/// screen, gone from the client list, or the usable frame taken), so that every plan ends with a report of
/// whether each of its conditions was met.
///
/// Main thread only; plans stop, unreported, when the runner goes.
class X11ActionPlanRunner final : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds pollInterval{50};
        std::chrono::milliseconds fullScreenExitLimit{1500};
        std::chrono::milliseconds deminimizeLimit{1500};
        /// The bound of the wait after the final step.
        std::chrono::milliseconds finalStateLimit{1500};
        /// The pause after leaving full screen. X11 window managers set the new geometry before they report the
        /// state, so nothing is left to settle.
        std::chrono::milliseconds settle{0};
    };

    enum class Ending {
        conditionMet,  ///< every wait of the plan, the final one included, saw its condition
        timedOut,      ///< a wait ran out; the plan went on regardless
        noWindow,      ///< the handle has no element, or the window is gone: nothing was done
        nothingToDo,   ///< the empty plan (full screen of a window in full screen)
        refused,       ///< the final request could not be sent (a window that does not take WM_DELETE_WINDOW)
    };
    Q_ENUM(Ending)

    X11ActionPlanRunner(X11WindowService& service, Timing timing, QObject* parent = nullptr);
    ~X11ActionPlanRunner() override;

    /// Starts the plan for `action` in the window's present state; returns once it ended or its first wait began.
    void perform(WindowActionPlan::Action action, const WindowHandle& window);

Q_SIGNALS:
    void planEnded(qv::windowkit::WindowHandle window, qv::windowkit::WindowActionPlan::Action action,
                   qv::windowkit::X11ActionPlanRunner::Ending ending);

private:
    struct Run;
    void run(const std::shared_ptr<Run>& plan);
    void await(const std::shared_ptr<Run>& plan, std::chrono::milliseconds limit, std::function<bool()> condition,
               std::function<void(bool met)> then);
    void finish(const std::shared_ptr<Run>& plan, Ending ending);

    X11WindowService& m_service;
    Timing m_timing;
};

}  // namespace qv::windowkit
