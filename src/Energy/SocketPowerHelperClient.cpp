#include "Energy/SocketPowerHelperClient.h"

#include <atomic>

#include <QCoreApplication>
#include <QPointer>

#include "PowerHelperCore/PowerHelperInterface.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::energy {

namespace {

namespace PHI = powerhelper::PowerHelperInterface;
using Weak = QPointer<SocketPowerHelperClient>;

const QString lostReason = QStringLiteral("conexão caiu");

/// Posts `work` to the main thread; it runs there only if the client still exists. The guard is made on the main
/// thread; a reader thread only copies the one its handler holds.
void postTo(const Weak& weak, std::function<void(SocketPowerHelperClient&)> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, work = std::move(work)] {
            if (weak)
                work(*weak);
        },
        Qt::QueuedConnection);
}

}  // namespace

platform::XpcLimits SocketPowerHelperClient::limits()
{
    platform::XpcLimits l = PHI::limits();
    l.outputBound = 2 * l.frameCap;
    return l;
}

SocketPowerHelperClient::Connector SocketPowerHelperClient::socketConnector(const QString& socketPath,
                                                                            uid_t expectedUid)
{
    return [socketPath, expectedUid] {
        return platform::XpcConnection::connectTo(
            socketPath, limits(), [expectedUid](const platform::XpcPeer& peer) { return peer.uid == expectedUid; });
    };
}

SocketPowerHelperClient::SocketPowerHelperClient(Connector connector, std::unique_ptr<EnergyScheduler> scheduler,
                                                 QObject* parent)
    : PowerHelperClienting(parent), m_connector(std::move(connector)), m_scheduler(std::move(scheduler))
{
    if (!m_scheduler)
        m_scheduler = std::make_unique<TimerEnergyScheduler>(this);
}

SocketPowerHelperClient::~SocketPowerHelperClient()
{
    m_renewTimer.cancel();
    m_reconnectTimer.cancel();
}

void SocketPowerHelperClient::hold(const powerhelper::KeepAwakeRequest& request)
{
    if (m_request) {
        const bool equal = *m_request == request;
        m_request = request;
        if (!m_link)
            connect();
        else if (!equal || !m_renewTimer.isActive())
            send();
    } else {
        m_request = request;
        if (m_link)
            send();
        else
            connect();
    }
    scheduleRenewal(renewalInterval(request));
}

void SocketPowerHelperClient::release()
{
    if (!m_request && !m_link)
        return;
    m_request.reset();
    m_renewTimer.cancel();
    m_renewInterval.reset();
    m_reconnectTimer.cancel();
    m_backoff.attempt = 0;
    if (!m_link)
        return;
    const std::unique_ptr<platform::XpcConnection> connection = std::move(m_link->connection);
    m_link.reset();
    if (connection) {
        connection->invalidate();
        qCInfo(lcEnergy).noquote() << QStringLiteral("pedido ao ajudante solto, conexão fechada");
    }
}

void SocketPowerHelperClient::connect()
{
    const quint64 id = m_nextLinkId++;
    const Weak weak(this);
    auto opened = m_connector();
    m_link = Link{id, nullptr};
    qCInfo(lcEnergy).noquote() << QStringLiteral("conectando ao ajudante");
    if (!opened) {
        // A refused peer or a socket nobody listens on is a connection that dropped at once.
        postTo(weak, [id](SocketPowerHelperClient& c) { c.connectionLost(id, lostReason); });
        return;
    }
    m_link->connection = std::make_unique<platform::XpcConnection>(std::move(*opened));
    m_link->connection->setInvalidationHandler(
        [weak, id] { postTo(weak, [id](SocketPowerHelperClient& c) { c.connectionLost(id, lostReason); }); });
    m_link->connection->resume();

    auto inCall = std::make_shared<std::atomic_bool>(true);
    m_link->connection->call(
        PHI::selector(PHI::Call::version), {},
        [weak](platform::XpcEnvelope&& reply) {
            const auto version = PHI::readVersionArguments(reply.args);
            if (!version)
                return false;
            postTo(weak, [v = *version](SocketPowerHelperClient& c) {
                Q_EMIT c.eventOccurred(PowerHelperClientEvent::ofVersion(v.version, v.build));
            });
            return true;
        },
        [weak, id, inCall](const QString& reason) {
            // Calls pending when the connection ends fail too; the invalidation reports that loss.
            if (inCall->load())
                postTo(weak, [id, reason](SocketPowerHelperClient& c) { c.connectionLost(id, reason); });
        });
    inCall->store(false);
    send();
}

void SocketPowerHelperClient::send()
{
    if (!m_link || !m_link->connection || !m_request)
        return;
    const quint64 id = m_link->id;
    const Weak weak(this);
    auto inCall = std::make_shared<std::atomic_bool>(true);
    m_link->connection->call(
        PHI::selector(PHI::Call::hold), PHI::holdArguments(*m_request),
        [weak](platform::XpcEnvelope&& reply) {
            const auto status = PHI::readStatusArguments(reply.args);
            if (!status)
                return false;
            postTo(weak, [s = *status](SocketPowerHelperClient& c) { c.statusArrived(s); });
            return true;
        },
        [weak, id, inCall](const QString& reason) {
            if (inCall->load())
                postTo(weak, [id, reason](SocketPowerHelperClient& c) { c.connectionLost(id, reason); });
        });
    inCall->store(false);
}

void SocketPowerHelperClient::statusArrived(const powerhelper::HelperStatus& status)
{
    if (!m_request)
        return;
    m_backoff.attempt = 0;
    Q_EMIT eventOccurred(PowerHelperClientEvent::ofStatus(status));
}

void SocketPowerHelperClient::scheduleRenewal(std::chrono::milliseconds interval)
{
    if (m_renewTimer.isActive() && m_renewInterval == interval)
        return;
    m_renewInterval = interval;
    m_renewTimer = m_scheduler->every(interval, [this] { send(); });
}

void SocketPowerHelperClient::connectionLost(quint64 linkId, const QString& reason)
{
    if (!m_link || m_link->id != linkId)
        return;
    const std::unique_ptr<platform::XpcConnection> connection = std::move(m_link->connection);
    m_link.reset();
    if (connection)
        connection->invalidate();
    qCCritical(lcEnergy).noquote() << QStringLiteral("ajudante inalcançável: %1").arg(reason);
    Q_EMIT eventOccurred(PowerHelperClientEvent::ofUnreachable(reason));
    if (!m_request || m_reconnectTimer.isActive())
        return;
    m_reconnectTimer = m_scheduler->once(m_backoff.next(), [this] {
        m_reconnectTimer.cancel();
        if (m_request && !m_link)
            connect();
    });
}

}  // namespace qv::energy

#include "moc_SocketPowerHelperClient.cpp"
