#include "WindowKitX11/X11ActionPlanRunner.h"

#include <QTimer>

#include "WindowKitX11/EwmhRequests.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

using Step = WindowActionPlan::Step;
using Clock = std::chrono::steady_clock;

struct X11ActionPlanRunner::Run {
    WindowHandle handle;
    WindowActionPlan::Action action = WindowActionPlan::Action::close;
    quint32 window = 0;
    QList<Step> steps;
    /// The window's Spaces before it left full screen; kept for the record, X11 full screen has none of its own.
    QList<quint64> spacesBeforeExit;
    std::chrono::milliseconds settle{0};
    bool allMet = true;
};

X11ActionPlanRunner::X11ActionPlanRunner(X11WindowService& service, Timing timing, QObject* parent)
    : QObject(parent), m_service(service), m_timing(timing)
{
}

X11ActionPlanRunner::~X11ActionPlanRunner() = default;

void X11ActionPlanRunner::perform(WindowActionPlan::Action action, const WindowHandle& window)
{
    auto plan = std::make_shared<Run>();
    plan->handle = window;
    plan->action = action;
    const auto element = m_service.element(window);
    if (!element) {
        finish(plan, Ending::noWindow);
        return;
    }
    plan->window = *element;
    const X11WindowService::WindowState state = m_service.windowState(plan->window);
    if (!state.exists) {
        finish(plan, Ending::noWindow);
        return;
    }
    plan->steps = WindowActionPlan::steps(action, state.isFullScreen, state.isMinimized);
    if (plan->steps.isEmpty()) {
        finish(plan, Ending::nothingToDo);
        return;
    }
    run(plan);
}

void X11ActionPlanRunner::run(const std::shared_ptr<Run>& plan)
{
    X11WindowConnection& connection = m_service.connection();
    const quint32 window = plan->window;
    while (!plan->steps.isEmpty()) {
        const Step step = plan->steps.takeFirst();
        switch (step) {
        case Step::exitFullScreen:
            plan->spacesBeforeExit = m_service.spaceProbe().spaces(window);
            EwmhRequests::setState(connection, window, connection.atom(X11Atom::NetWmStateFullscreen), false);
            continue;
        case Step::awaitFullScreenExit:
            await(
                plan, m_timing.fullScreenExitLimit,
                [this, window] { return !m_service.windowState(window).isFullScreen; },
                [this, plan](bool) {
                    plan->settle = m_timing.settle;
                    run(plan);
                });
            return;
        case Step::settle:
            if (plan->settle <= std::chrono::milliseconds::zero())
                continue;
            QTimer::singleShot(plan->settle, Qt::PreciseTimer, this, [this, plan] { run(plan); });
            return;
        case Step::deminimize:
            EwmhRequests::setState(connection, window, connection.atom(X11Atom::NetWmStateHidden), false);
            continue;
        case Step::awaitDeminimize:
            await(
                plan, m_timing.deminimizeLimit, [this, window] { return !m_service.windowState(window).isMinimized; },
                [this, plan](bool) { run(plan); });
            return;
        case Step::raise:
            EwmhRequests::activate(connection, window);
            continue;
        case Step::enterFullScreen:
            EwmhRequests::setState(connection, window, connection.atom(X11Atom::NetWmStateFullscreen), true);
            await(
                plan, m_timing.finalStateLimit, [this, window] { return m_service.windowState(window).isFullScreen; },
                [this, plan](bool) { finish(plan, plan->allMet ? Ending::conditionMet : Ending::timedOut); });
            return;
        case Step::fillUsableArea: {
            const auto current = m_service.rootFrame(window);
            const auto usable = current ? m_service.usableRootFrame(*current) : std::nullopt;
            if (!usable) {
                finish(plan, Ending::noWindow);
                return;
            }
            // The move itself waits, bounded, for the window manager's answer.
            const auto applied = m_service.setRootFrame(window, *usable);
            const bool met = applied && WindowActionPlan::fillsUsableArea(QRectF(*applied), QRectF(*usable));
            plan->allMet = plan->allMet && met;
            finish(plan, plan->allMet ? Ending::conditionMet : Ending::timedOut);
            return;
        }
        case Step::close:
            if (!m_service.windowState(window).canClose) {
                finish(plan, Ending::refused);
                return;
            }
            EwmhRequests::close(connection, window);
            await(
                plan, m_timing.finalStateLimit, [this, window] { return !m_service.isManaged(window); },
                [this, plan](bool) { finish(plan, plan->allMet ? Ending::conditionMet : Ending::timedOut); });
            return;
        case Step::minimize:
            EwmhRequests::iconify(connection, window);
            await(
                plan, m_timing.finalStateLimit, [this, window] { return m_service.windowState(window).isMinimized; },
                [this, plan](bool) { finish(plan, plan->allMet ? Ending::conditionMet : Ending::timedOut); });
            return;
        }
    }
    finish(plan, plan->allMet ? Ending::conditionMet : Ending::timedOut);
}

void X11ActionPlanRunner::await(const std::shared_ptr<Run>& plan, std::chrono::milliseconds limit,
                                std::function<bool()> condition, std::function<void(bool met)> then)
{
    const Clock::time_point deadline = Clock::now() + limit;
    // The first check is made at once; after the last poll the condition is checked once more before the deadline
    // is looked at.
    auto check = std::make_shared<std::function<void()>>();
    *check = [this, plan, deadline, condition = std::move(condition), then = std::move(then),
              weakCheck = std::weak_ptr<std::function<void()>>(check)]() {
        if (condition()) {
            then(true);
            return;
        }
        if (Clock::now() >= deadline) {
            plan->allMet = false;
            then(false);
            return;
        }
        if (const auto next = weakCheck.lock())
            QTimer::singleShot(m_timing.pollInterval, Qt::PreciseTimer, this, [next] { (*next)(); });
    };
    // The timer's copy keeps the check alive between polls.
    const auto first = check;
    (*first)();
}

void X11ActionPlanRunner::finish(const std::shared_ptr<Run>& plan, Ending ending)
{
    Q_EMIT planEnded(plan->handle, plan->action, ending);
}

}  // namespace qv::windowkit

#include "moc_X11ActionPlanRunner.cpp"
