#include "HandsetProvider/AgentChannel.h"

#include <QThreadPool>

#include "HandsetProvider/NoAgent.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesXPC/ExtensionUpNotice.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::handsetprovider {

using qv::platform::XpcConnection;

AgentProxy::AgentProxy(std::shared_ptr<XpcConnection> connection, std::function<void(const qv::SuiteError&)> failure,
                       std::function<qv::SuiteError()> noAgent)
    : m_connection(std::move(connection)), m_calls(*m_connection), m_failure(std::move(failure)),
      m_noAgent(std::move(noAgent))
{
}

phonesxpc::PhonesAgentProxy::ErrorHandler AgentProxy::onError() const
{
    // Keeps the connection alive until the call's one handler has run.
    return [connection = m_connection, failure = m_failure, noAgent = m_noAgent](const QString&) {
        failure(noAgent());
    };
}

/// What the agent calls on one connection: the notice carries which connection it came over.
class AgentChannel::Exported final : public phonesxpc::HandsetProviderProtocol {
public:
    Exported(std::weak_ptr<AgentChannel> channel, quint64 id) : m_channel(std::move(channel)), m_id(id) {}
    void catalogChanged(const QString& domain) override
    {
        if (const auto channel = m_channel.lock())
            channel->catalogChanged(m_id, domain);
    }

private:
    std::weak_ptr<AgentChannel> m_channel;
    quint64 m_id;
};

AgentChannel::AgentChannel(Options options) : m_options(std::move(options))
{
    if (!m_options.sleeper)
        m_options.sleeper = phonescore::ContinuousSleeper::shared();
    if (!m_options.languages)
        m_options.languages = [] { return qv::L::systemLanguages(); };
}

qv::Expected<std::shared_ptr<AgentChannel>, QString> AgentChannel::create(Options options)
{
    const bool announce = options.announce;
    qv::platform::XpcListener::Options listenerOptions;
    listenerOptions.mode = qv::platform::XpcListener::Mode::privateFolder;
    listenerOptions.limits = phonesxpc::PhonesXPCInterface::limits();
    listenerOptions.acceptPeer = options.acceptPeer;
    const QString path = options.socketPath;
    std::shared_ptr<AgentChannel> channel(new AgentChannel(std::move(options)));
    auto listener = qv::platform::XpcListener::listen(path, std::move(listenerOptions));
    if (!listener)
        return qv::Unexpected(listener.error());
    channel->m_listener = std::move(*listener);
    channel->m_listener->setConnectionHandler(
        [weak = std::weak_ptr<AgentChannel>(channel)](XpcConnection&& connection) {
            if (const auto self = weak.lock())
                self->accept(std::move(connection));
        });
    channel->m_listener->resume();
    if (announce)
        channel->announce();
    return channel;
}

AgentChannel::~AgentChannel()
{
    m_listener.reset();
    std::map<quint64, std::shared_ptr<XpcConnection>> accepted;
    {
        const std::lock_guard lock(m_mutex);
        accepted.swap(m_accepted);
    }
}

qv::SuiteError AgentChannel::noAgentError() const
{
    return NoAgent::error(m_options.languages());
}

void AgentChannel::announce()
{
    const auto center = m_options.notices ? m_options.notices
                                          : std::static_pointer_cast<qv::NotificationCenter>(
                                                qv::BusNotificationCenter::session());
    const bool posted = center && phonesxpc::ExtensionUpNotice::post(*center);
    if (posted)
        qCInfo(lcPhonesExtension, "canal criado; aviso ao agente postado (status %u)", 0u);
    else
        qCCritical(lcPhonesExtension, "canal criado; notify_post falhou (status %u)", 1u);
}

void AgentChannel::accept(XpcConnection&& accepted)
{
    auto connection = std::make_shared<XpcConnection>(std::move(accepted));
    quint64 id = 0;
    {
        const std::lock_guard lock(m_mutex);
        id = m_nextConnection++;
    }
    const std::weak_ptr<AgentChannel> weak = weak_from_this();
    connection->setExportedObject(phonesxpc::exportHandsetProvider(std::make_shared<Exported>(weak, id)));
    connection->setInvalidationHandler([weak, id] {
        if (const auto self = weak.lock())
            self->connectionEnded(id);
    });
    {
        const std::lock_guard lock(m_mutex);
        m_accepted.emplace(id, connection);
    }
    connection->resume();
    qCInfo(lcPhonesExtension, "conexão nova; vale como agente na primeira mensagem conferida");
}

void AgentChannel::connectionEnded(quint64 id)
{
    std::shared_ptr<XpcConnection> ended;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_accepted.find(id);
        if (it != m_accepted.end()) {
            ended = std::move(it->second);
            m_accepted.erase(it);
        }
        // Waiting requests stay: they wait for the next link or their time-out.
        if (m_link == id)
            m_link = 0;
    }
}

void AgentChannel::catalogChanged(quint64 connectionId, const QString& domain)
{
    promote(connectionId);
    std::function<void()> handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_catalogHandlers.value(domain);
    }
    if (handler)
        handler();
}

void AgentChannel::promote(quint64 connectionId)
{
    std::shared_ptr<XpcConnection> old;
    std::shared_ptr<XpcConnection> link;
    QList<Waiter> waiters;
    {
        const std::lock_guard lock(m_mutex);
        if (m_link == connectionId)
            return;
        const auto it = m_accepted.find(connectionId);
        if (it == m_accepted.end())
            return;  // ended while its message was on the way
        if (m_link != 0) {
            const auto oldIt = m_accepted.find(m_link);
            if (oldIt != m_accepted.end())
                old = oldIt->second;
        }
        link = it->second;
        m_link = connectionId;
        waiters = m_waiting.values();
        m_waiting.clear();
    }
    if (old)
        old->invalidate();
    qCInfo(lcPhonesExtension, "agente conectado; %lld pedido(s) pendente(s)", static_cast<long long>(waiters.size()));
    for (Waiter& waiter : waiters)
        deliver(std::move(waiter), link);
}

void AgentChannel::withAgent(Failure failure, Body body)
{
    const QUuid key = QUuid::createUuid();
    std::shared_ptr<XpcConnection> link;
    {
        const std::lock_guard lock(m_mutex);
        if (m_link != 0) {
            const auto it = m_accepted.find(m_link);
            if (it != m_accepted.end())
                link = it->second;
        }
        if (!link)
            m_waiting.insert(key, Waiter{failure, body});
    }
    if (link) {
        deliver(Waiter{std::move(failure), std::move(body)}, link);
        return;
    }
    // Never called off: a waiter already delivered makes it a no-op.
    m_options.sleeper->sleep(m_options.timeout, [weak = weak_from_this(), key](phonescore::WaitEnd) {
        if (const auto self = weak.lock())
            self->timedOut(key);
    });
}

void AgentChannel::timedOut(const QUuid& key)
{
    std::optional<Waiter> waiter;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_waiting.find(key);
        if (it != m_waiting.end()) {
            waiter = std::move(it.value());
            m_waiting.erase(it);
        }
    }
    if (!waiter)
        return;
    qCCritical(lcPhonesExtension, "agente não conectou no prazo; serverUnreachable");
    QThreadPool::globalInstance()->start(
        [failure = std::move(waiter->failure), error = noAgentError()] { failure(error); });
}

void AgentChannel::deliver(Waiter waiter, const std::shared_ptr<XpcConnection>& connection)
{
    if (!connection->isValid()) {
        waiter.failure(noAgentError());
        return;
    }
    auto proxy = std::make_shared<AgentProxy>(connection, waiter.failure,
                                              [languages = m_options.languages] { return NoAgent::error(languages()); });
    QThreadPool::globalInstance()->start([proxy = std::move(proxy), body = std::move(waiter.body)] { body(proxy); });
}

void AgentChannel::setCatalogHandler(const QString& domain, std::function<void()> handler)
{
    const std::lock_guard lock(m_mutex);
    m_catalogHandlers.insert(domain, std::move(handler));
}

void AgentChannel::removeCatalogHandler(const QString& domain)
{
    std::function<void()> removed;
    const std::lock_guard lock(m_mutex);
    removed = m_catalogHandlers.take(domain);
}

}  // namespace qv::handsetprovider
