#include "WindowKitX11/ProcessTerminator.h"

#include <unistd.h>

#include <csignal>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include "Platform/Pidfd.h"
#include "WindowKitX11/EwmhRequests.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

using platform::Pidfd;

/// One polite request: holds the pidfd, follows the client list until the application's windows are gone, its
/// process ends or the grace period runs out.
class ProcessTerminator::PoliteRequest final : public QObject {
public:
    PoliteRequest(ProcessTerminator& owner, Pidfd pidfd, std::chrono::milliseconds grace)
        : QObject(&owner), m_owner(owner), m_pidfd(std::move(pidfd))
    {
        m_exit = new QSocketNotifier(m_pidfd.descriptor(), QSocketNotifier::Read, this);
        connect(m_exit, &QSocketNotifier::activated, this, [this] { end(false); });
        QTimer::singleShot(grace, this, [this] { end(false); });
        X11WindowConnection& connection = m_owner.m_service.connection();
        const quint32 root = connection.root();
        const quint32 clientList = connection.atom(X11Atom::NetClientList);
        m_events = connection.addEventHandler([this, root, clientList](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return;
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (property.window == root && property.atom == clientList)
                QTimer::singleShot(0, this, [this] { check(); });
        });
    }

    /// Sends SIGTERM once no window of the application is left.
    void check()
    {
        if (m_ended)
            return;
        if (m_owner.clientWindowsByPid().contains(m_pidfd.pid()))
            return;
        end(!m_pidfd.hasExited() && m_pidfd.sendSignal(SIGTERM));
    }

private:
    void end(bool signalled)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_events.cancel();
        m_exit->setEnabled(false);
        m_owner.endPoliteRequest(m_pidfd.pid(), signalled);
    }

    ProcessTerminator& m_owner;
    Pidfd m_pidfd;
    QSocketNotifier* m_exit = nullptr;
    qv::Subscription m_events;
    bool m_ended = false;
};

ProcessTerminator::ProcessTerminator(X11WindowService& service, Timing timing, QObject* parent)
    : QObject(parent), m_service(service), m_timing(timing)
{
}

ProcessTerminator::~ProcessTerminator()
{
    qDeleteAll(m_polite);
    m_polite.clear();
}

std::optional<quint32> ProcessTerminator::ownerOf(qint32 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.read(64 * 1024).split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const quint32 uid = fields.value(0).toUInt(&ok);
        return ok ? std::optional(uid) : std::nullopt;
    }
    return std::nullopt;
}

QHash<qint32, QList<quint32>> ProcessTerminator::clientWindowsByPid()
{
    QHash<qint32, QList<quint32>> byPid;
    X11WindowConnection& connection = m_service.connection();
    const auto clients =
        WindowDetailsReader::cardinals(connection, connection.root(), connection.atom(X11Atom::NetClientList), 65536);
    if (!clients)
        return byPid;
    for (const WindowDetails& d : WindowDetailsReader::read(connection, *clients, WindowDetailsReader::Ownership)) {
        if (d.serverPid)
            byPid[*d.serverPid].append(d.window);
    }
    return byPid;
}

qv::Expected<void, ProcessTerminator::Refusal> ProcessTerminator::terminate(qint32 pid, bool force)
{
    if (pid <= 1)
        return qv::Unexpected(Refusal::notAProcess);
    if (pid == m_service.ownPID())
        return qv::Unexpected(Refusal::ownProcess);
    // Taken first: from here on the pid cannot come to name another process.
    std::optional<Pidfd> pidfd = Pidfd::open(pid);
    if (!pidfd)
        return qv::Unexpected(Refusal::gone);
    const QHash<qint32, QList<quint32>> clients = clientWindowsByPid();
    if (!clients.contains(pid))
        return qv::Unexpected(Refusal::notAClient);
    const auto owner = ownerOf(pid);
    if (!owner || *owner != ::getuid())
        return qv::Unexpected(Refusal::otherUser);
    // Still the same process, so what /proc said was about it.
    if (pidfd->hasExited())
        return qv::Unexpected(Refusal::gone);

    if (force) {
        endPoliteRequest(pid, false);
        pidfd->sendSignal(SIGKILL);
        return {};
    }

    QList<quint32> closable;
    for (const quint32 window : clients.value(pid)) {
        if (m_service.windowState(window).canClose)
            closable.append(window);
    }
    if (auto* earlier = m_polite.take(pid))
        earlier->deleteLater();
    auto* request = new PoliteRequest(*this, std::move(*pidfd), m_timing.closeGrace);
    m_polite.insert(pid, request);
    for (const quint32 window : std::as_const(closable))
        EwmhRequests::close(m_service.connection(), window);
    return {};
}

bool ProcessTerminator::isClosing(qint32 pid) const
{
    return m_polite.contains(pid);
}

void ProcessTerminator::endPoliteRequest(qint32 pid, bool signalled)
{
    PoliteRequest* request = m_polite.take(pid);
    if (!request)
        return;
    request->deleteLater();
    Q_EMIT politeRequestEnded(pid, signalled);
}

}  // namespace qv::windowkit

#include "moc_ProcessTerminator.cpp"
