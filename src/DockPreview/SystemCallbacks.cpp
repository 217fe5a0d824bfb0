#include "DockPreview/SystemCallbacks.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "DockPreview/ClickCounter.h"
#include "DockPreview/ListenOnlyTap.h"
#include "DockPreview/ModuleClock.h"
#include "DockPreview/SystemFrontmostTracker.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::dockpreview {

namespace {

/// Hands the agent's own mouse and Escape events to a handler and lets every event go on.
class LocalMonitor final : public QObject {
public:
    LocalMonitor(quint64 mask, std::function<void(const InputEvent&)> handler)
        : m_mask(mask), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every widget of a window sees the event after the window: take it once, at the window.
        if (!watched->isWindowType())
            return false;
        InputEvent e;
        e.timestamp = ModuleClock::now();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !(m_mask & EventMask::leftMouseDown))
                return false;
            e.type = InputEvent::Type::leftMouseDown;
            e.position = mouse->globalPosition();
            e.clickCount = m_clicks.press(e.timestamp, e.position);
            break;
        }
        case QEvent::MouseMove:
            if (!(m_mask & EventMask::mouseMoved))
                return false;
            e.type = InputEvent::Type::mouseMoved;
            e.position = static_cast<QMouseEvent*>(event)->globalPosition();
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !(m_mask & EventMask::keyDown))
                return false;
            e.type = InputEvent::Type::keyDown;
            e.keyCode = kEscapeKeyCode;
            break;
        default:
            return false;
        }
        m_handler(e);
        return false;
    }

private:
    quint64 m_mask;
    std::function<void(const InputEvent&)> m_handler;
    ClickCounter m_clicks;
};

}  // namespace

namespace SystemCallbacks {

MonitorInstaller installer()
{
    return [](MonitorScope scope, quint64 mask,
              std::function<void(const InputEvent&)> handler) -> std::optional<Canceller> {
        if (scope == MonitorScope::local) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return std::nullopt;
            QPointer<LocalMonitor> monitor = new LocalMonitor(mask, std::move(handler));
            monitor->setParent(app);
            app->installEventFilter(monitor);
            return Canceller([monitor] { delete monitor.data(); });
        }
        // The listener sees every application's events whichever scope asks: global and tap are the same here.
        std::shared_ptr<ListenOnlyTap> tap = ListenOnlyTap::create(mask, std::move(handler));
        if (!tap)
            return std::nullopt;
        return Canceller([tap] { tap->invalidate(); });
    };
}

Scheduler scheduler()
{
    return [](double delay, std::function<void()> action) -> Canceller {
        constexpr double day = 24 * 3600;
        const double bounded = std::isnan(delay) ? 0 : std::clamp(delay, 0.0, day);
        QPointer<QTimer> timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            timer->deleteLater();
            action();
        });
        timer->start(int(std::lround(bounded * 1000)));
        return [timer] {
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        };
    };
}

std::function<bool(const QString& bundleID)> runningCheck(windowkit::X11WindowService& service)
{
    return [&service](const QString& bundleID) {
        const QList<windowkit::WindowInfo> windows = service.windows();
        return std::any_of(windows.cbegin(), windows.cend(),
                           [&](const windowkit::WindowInfo& w) { return w.bundleID == bundleID; });
    };
}

std::function<void(qint32 pid)> activator(windowkit::X11WindowService& service, windowkit::WindowRegistry& registry)
{
    return [&service, &registry](qint32 pid) {
        registry.reseedIfNeeded();
        for (const windowkit::RegisteredWindow& window : registry.windowsByRecentUse()) {
            if (window.handle.ownerPID == pid) {
                service.raise(window.handle);
                return;
            }
        }
    };
}

std::optional<double> magnification(const QVariantMap& dockPreferences)
{
    if (!dockPreferences.value(QStringLiteral("magnification")).toBool())
        return std::nullopt;
    bool isNumber = false;
    const QVariant large = dockPreferences.value(QStringLiteral("largesize"));
    const double size = large.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(size) || large.typeId() == QMetaType::QString)
        return 128;
    return size;
}

std::function<std::optional<double>()> magnificationCheck()
{
    return [] { return magnification({}); };
}

std::function<std::optional<QString>(double time)> frontmost(windowkit::X11WindowService& service)
{
    return [&service](double time) { return SystemFrontmostTracker::shared(service).history().frontmost(time); };
}

}  // namespace SystemCallbacks

}  // namespace qv::dockpreview
