#include "PowerHelperDaemon/HelperService.h"

#include "PowerHelperDaemon/HelperDaemon.h"

namespace qv::powerhelper {

HelperService::HelperService(qint64 connectionID, HelperDaemon& daemon) : m_connectionID(connectionID), m_daemon(daemon)
{
}

void HelperService::hold(const KeepAwakeRequest& request, StatusReply reply)
{
    m_daemon.leaseChanged(m_connectionID, std::chrono::seconds(request.leaseSeconds()));
    reply(m_daemon.engine().hold(m_connectionID, request, m_daemon.now()));
}

void HelperService::release(StatusReply reply)
{
    m_daemon.leaseChanged(m_connectionID, std::nullopt);
    reply(m_daemon.engine().withdraw(m_connectionID));
}

void HelperService::status(StatusReply reply)
{
    reply(m_daemon.engine().status());
}

void HelperService::version(VersionReply reply)
{
    reply(HelperDaemon::protocolVersion, m_daemon.build());
}

}  // namespace qv::powerhelper
