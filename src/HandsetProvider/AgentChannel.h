#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QHash>
#include <QUuid>

#include "HandsetProvider/AgentClient.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/XpcListener.h"

namespace qv {
class NotificationCenter;
}
namespace qv::phonescore {
class Sleeper;
}

namespace qv::handsetprovider {

/// The extension's end of the agent link. The extension never reaches the agent: the agent connects to the socket
/// this channel listens on, and the first connection that sends a message becomes the link (the agent always sends
/// its catalogue notice first). Requests made without a link wait for one up to `timeout`, then fail with the
/// no-agent error. One channel serves every phone domain of the process.
class AgentChannel final : public AgentClient, public std::enable_shared_from_this<AgentChannel> {
public:
    struct Options {
        QString socketPath;
        /// How long a request waits for the link; 60 s in production.
        std::chrono::nanoseconds timeout = std::chrono::seconds(60);
        /// Whether to post the extension-up notice once listening.
        bool announce = true;
        /// Who may connect; the same-uid rule unless a caller chooses otherwise. Empty admits any peer the socket's
        /// folder lets in.
        qv::platform::XpcPeerPredicate acceptPeer = phonesxpc::PhonesXPCInterface::sameUidPeer();
        /// Runs the time-outs; the continuous sleeper when none.
        std::shared_ptr<phonescore::Sleeper> sleeper;
        /// Where the notice goes; the session bus's centre when none.
        std::shared_ptr<qv::NotificationCenter> notices;
        /// The preferred languages, read each time the no-agent error is made; the system's when none.
        std::function<QStringList()> languages;
    };

    /// Listens and, when asked, announces. Fails when the socket cannot be bound.
    [[nodiscard]] static qv::Expected<std::shared_ptr<AgentChannel>, QString> create(Options options);
    ~AgentChannel() override;
    AgentChannel(const AgentChannel&) = delete;
    AgentChannel& operator=(const AgentChannel&) = delete;

    void withAgent(Failure failure, Body body) override;

    /// The handler to run when the agent reports a catalogue change of `domain` (a phone's serial); replaces any
    /// earlier one. Handlers run on the link's thread, outside the channel's lock.
    void setCatalogHandler(const QString& domain, std::function<void()> handler);
    void removeCatalogHandler(const QString& domain);

    /// Posts the extension-up notice and logs the outcome; a failed post only means the agent connects later.
    void announce();

    /// The no-agent error in the languages preferred now.
    qv::SuiteError noAgentError() const;

private:
    struct Waiter {
        Failure failure;
        Body body;
    };
    class Exported;

    explicit AgentChannel(Options options);
    void accept(qv::platform::XpcConnection&& connection);
    void connectionEnded(quint64 id);
    void catalogChanged(quint64 connectionId, const QString& domain);
    void promote(quint64 connectionId);
    void deliver(Waiter waiter, const std::shared_ptr<qv::platform::XpcConnection>& connection);
    void timedOut(const QUuid& key);

    Options m_options;
    std::unique_ptr<qv::platform::XpcListener> m_listener;

    std::mutex m_mutex;
    quint64 m_nextConnection = 1;
    /// Every accepted connection still open, the link among them.
    std::map<quint64, std::shared_ptr<qv::platform::XpcConnection>> m_accepted;
    quint64 m_link = 0;
    QHash<QUuid, Waiter> m_waiting;
    QHash<QString, std::function<void()>> m_catalogHandlers;
};

}  // namespace qv::handsetprovider
