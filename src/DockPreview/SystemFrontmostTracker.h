#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "DockPreview/FrontmostHistory.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::windowkit {
class X11ActivationSource;
class X11WindowService;
}  // namespace qv::windowkit

namespace qv::dockpreview {

/// Follows which application is in front: every activation the activation source reports (a change of the
/// process owning _NET_ACTIVE_WINDOW) is recorded with the application's identity, stamped on the module's clock
/// when it is handled. A press is stamped when the input listener read it, so the activation a press causes is
/// always later than the press. Main thread only.
class SystemFrontmostTracker final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<double()>;

    /// The process's tracker over the service's activations: made at first use with the application in front then,
    /// and kept as long as the service.
    static SystemFrontmostTracker& shared(windowkit::X11WindowService& service);

    /// Starts with `current` in front at `clock()`. The source must outlive the tracker.
    SystemFrontmostTracker(windowkit::X11ActivationSource& source, std::optional<QString> current, Clock clock,
                           QObject* parent = nullptr);
    ~SystemFrontmostTracker() override;

    const FrontmostHistory& history() const { return m_history; }

Q_SIGNALS:
    /// After an activation was recorded.
    void recorded(const std::optional<QString>& bundleID, double at);

private:
    void activated(const std::optional<QString>& bundleID);

    Clock m_clock;
    FrontmostHistory m_history;
    qv::Subscription m_subscription;
};

}  // namespace qv::dockpreview
