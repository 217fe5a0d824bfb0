#pragma once

#include <memory>
#include <optional>

#include "PlatformX11/CompositingSensing.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {

class XcbConnection;

/// Whether a compositing manager runs (an owner of _NET_WM_CM_S0), followed as managers come and go: translucent
/// panels need one, or their alpha comes out black. Off X11 the answer is always yes. Selection changes arrive
/// through XFixes on a connection of its own; without XFixes the answer read at start stays. Main thread only.
class CompositorWatch final : public CompositingSensing {
    Q_OBJECT
public:
    /// The process's watch, made at first use and owned by the application.
    static CompositorWatch& shared();

    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool isCompositing() const override { return m_compositing; }

private:
    void readOwner();

    std::unique_ptr<XcbConnection> m_connection;
    std::optional<qv::Subscription> m_events;
    quint32 m_selection = 0;
    quint8 m_xfixesEvent = 0;
    bool m_compositing = false;
};

}  // namespace qv::platform
