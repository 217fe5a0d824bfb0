#include "DockPreview/SystemFrontmostTracker.h"

#include <QPointer>

#include "DockPreview/ModuleClock.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::dockpreview {

SystemFrontmostTracker& SystemFrontmostTracker::shared(windowkit::X11WindowService& service)
{
    // Owned by the service, so that it never outlives the connection it listens on.
    static QPointer<SystemFrontmostTracker> tracker;
    if (!tracker || tracker->parent() != &service) {
        auto* source = new windowkit::X11ActivationSource(service);
        const auto focused = service.focusedWindow();
        tracker =
            new SystemFrontmostTracker(*source, focused ? focused->bundleID : std::nullopt, ModuleClock::now, &service);
        source->setParent(tracker);
    }
    return *tracker;
}

SystemFrontmostTracker::SystemFrontmostTracker(windowkit::X11ActivationSource& source, std::optional<QString> current,
                                               Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_history(std::move(current), m_clock())
{
    QPointer<SystemFrontmostTracker> self(this);
    m_subscription = source.subscribe([self](const std::optional<QString>& bundleID) {
        if (self)
            self->activated(bundleID);
    });
}

SystemFrontmostTracker::~SystemFrontmostTracker() = default;

void SystemFrontmostTracker::activated(const std::optional<QString>& bundleID)
{
    const double at = m_clock();
    m_history.activated(bundleID, at);
    Q_EMIT recorded(bundleID, at);
}

}  // namespace qv::dockpreview

#include "moc_SystemFrontmostTracker.cpp"
