#include "Phones/RecordingServiceOpener.h"

#include <sys/socket.h>

#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phones {

void RecordingProcessEnd::catalogChanged(const QString& domain)
{
    const std::lock_guard lock(m_lock);
    m_received.append(domain);
}

QStringList RecordingProcessEnd::received() const
{
    const std::lock_guard lock(m_lock);
    return m_received;
}

RecordingServiceOpener::RecordingServiceOpener() : m_end(std::make_shared<RecordingProcessEnd>()) {}

RecordingServiceOpener::~RecordingServiceOpener()
{
    for (const auto& peer : m_peers)
        peer->invalidate();
}

void RecordingServiceOpener::open(const QString& serial, const QString& displayName, Completion completion)
{
    {
        const std::lock_guard lock(m_lock);
        m_opens.push_back({serial, displayName});
    }
    const auto refused = [&completion](const QString& why) {
        completion(nullptr, SuiteError{QStringLiteral("NSFileProviderErrorDomain"), -1004, why});
    };
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return refused(QStringLiteral("no socket pair"));
    auto agent = platform::XpcConnection::adopt(fds[0], phonesxpc::PhonesXPCInterface::agentLimits());
    auto process = platform::XpcConnection::adopt(fds[1], phonesxpc::PhonesXPCInterface::limits());
    if (!agent || !process)
        return refused(agent ? process.error() : agent.error());
    auto peer = std::make_unique<platform::XpcConnection>(std::move(*process));
    peer->setExportedObject(phonesxpc::exportHandsetProvider(m_end));
    peer->resume();
    {
        const std::lock_guard lock(m_lock);
        m_peers.push_back(std::move(peer));
    }
    completion(std::make_shared<XPCConnectionBox>(std::move(*agent)), std::nullopt);
}

std::vector<RecordingServiceOpener::Open> RecordingServiceOpener::opens() const
{
    const std::lock_guard lock(m_lock);
    return m_opens;
}

QStringList RecordingServiceOpener::notices() const
{
    return m_end->received();
}

}  // namespace qv::phones
