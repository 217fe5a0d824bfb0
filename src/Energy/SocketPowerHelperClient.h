#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

#include "Energy/EnergyScheduler.h"
#include "Energy/PowerHelperClienting.h"
#include "Platform/XpcConnection.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::energy {

/// The client over the daemon's socket. It asks the version and then holds its request on one connection,
/// renews every third of the lease, and after a loss reconnects with `ReconnectBackoff` and holds the same request
/// again. It ends a lease by closing its connection: the daemon drops the lease of every connection that ends.
/// Replies and losses arrive on the channel's reader thread and are posted to the main thread, where they reach
/// `eventOccurred` only while the client exists.
class SocketPowerHelperClient final : public PowerHelperClienting {
    Q_OBJECT
public:
    /// Opens a connection whose peer has been checked, or says why none could be opened.
    using Connector = std::function<Expected<platform::XpcConnection, QString>()>;

    /// The daemon's caps, with its small output bound: a status or version frame is all that travels.
    static platform::XpcLimits limits();
    /// Connects to `socketPath` and accepts only a peer of uid `expectedUid` (0, the daemon's, in production).
    static Connector socketConnector(const QString& socketPath, uid_t expectedUid);

    /// `scheduler` null: QTimers with the client as their context.
    SocketPowerHelperClient(Connector connector, std::unique_ptr<EnergyScheduler> scheduler = nullptr,
                            QObject* parent = nullptr);
    ~SocketPowerHelperClient() override;

    bool isHolding() const override { return m_request.has_value(); }
    void hold(const powerhelper::KeepAwakeRequest& request) override;
    void release() override;

private:
    struct Link {
        quint64 id = 0;
        /// Null when the connect itself failed; its loss is already on its way.
        std::unique_ptr<platform::XpcConnection> connection;
    };

    void connect();
    void send();
    void scheduleRenewal(std::chrono::milliseconds interval);
    void connectionLost(quint64 linkId, const QString& reason);
    void statusArrived(const powerhelper::HelperStatus& status);

    Connector m_connector;
    std::unique_ptr<EnergyScheduler> m_scheduler;
    std::optional<Link> m_link;
    quint64 m_nextLinkId = 1;
    std::optional<powerhelper::KeepAwakeRequest> m_request;
    Subscription m_renewTimer;
    std::optional<std::chrono::milliseconds> m_renewInterval;
    Subscription m_reconnectTimer;
    ReconnectBackoff m_backoff;
};

}  // namespace qv::energy
