#pragma once

#include <memory>
#include <optional>

#include "PlatformX11/CompositingSensing.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {

class XcbConnection;

/// Whether a compositing manager runs (an owner of _NET_WM_CM_S0), followed as managers come and go: translucent
/// panels need one, or their alpha comes out black. Off X11 the answer is always yes. Selection changes arrive
/// through XFixes on a connection of its own; without XFixes the answer read at start stays. The set-up's questions
/// are asked once: on a busy server (a login) answers that miss the first wait's bound are taken when they come, and
/// the watch follows managers from then on, announcing the owner it then reads. Main thread only.
class CompositorWatch final : public CompositingSensing {
    Q_OBJECT
public:
    /// The process's watch, made at first use and owned by the application.
    static CompositorWatch& shared();

    explicit CompositorWatch(QObject* parent = nullptr);
    /// Watches over `connection` (a test's slow server), whatever the application's platform.
    explicit CompositorWatch(std::unique_ptr<XcbConnection> connection, QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool isCompositing() const override { return m_compositing; }

private:
    void watch(std::unique_ptr<XcbConnection> connection);
    /// Once the atom and XFixes' data are in: asks to hear of owner changes, then reads the owner.
    void selectChanges();
    void readOwner();
    void setCompositing(bool compositing);

    std::unique_ptr<XcbConnection> m_connection;
    std::optional<qv::Subscription> m_events;
    quint32 m_selection = 0;
    quint8 m_xfixesEvent = 0;
    bool m_compositing = false;
};

}  // namespace qv::platform
