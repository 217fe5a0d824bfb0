#include "Platform/XpcConnection.h"

#include "Platform/ErrnoText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/PlatformLog.h"

namespace qv::platform {

namespace {

constexpr qint64 kReadChunk = 256 * 1024;

struct OutFrame {
    QByteArray bytes;
    std::vector<XpcFd> fds;
};

struct Pending {
    XpcConnection::ReplyHandler onReply;
    XpcConnection::ErrorHandler onError;
};

std::optional<XpcPeer> peerOf(int fd)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return std::nullopt;
    return XpcPeer{cred.pid, cred.uid, cred.gid};
}

// Copies of the caller's descriptors, owned by the frame until it has gone out.
qv::Expected<std::vector<XpcFd>, QString> duplicated(std::span<const int> fds)
{
    std::vector<XpcFd> out;
    for (const int fd : fds) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return qv::Unexpected(QStringLiteral("descritor %1: %2").arg(fd).arg(errnoText(errno)));
        out.push_back(std::make_shared<qv::UniqueFd>(copy));
    }
    return out;
}

}  // namespace

struct XpcConnection::State {
    XpcLimits limits;
    int fd = -1;
    int wake = -1;
    XpcPeer peer;

    std::mutex mutex;
    std::deque<OutFrame> out;
    qint64 queued = 0;
    qint64 headSent = 0;
    std::map<qint64, Pending> pending;
    qint64 nextId = 1;
    bool ending = false;
    bool finished = false;
    bool started = false;
    QString endReason;

    XpcExportedObject exported;
    std::function<void()> onInvalidate;
    std::function<void(bool)> onFrameProgress;
    bool inFrame = false;
    std::thread thread;

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
        if (wake >= 0)
            ::close(wake);
    }

    void wakeUp() const
    {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof(one));
    }

    // Under the lock. The first reason wins; a logged one is written once, here.
    void beginEnd(const QString& reason, bool log)
    {
        if (ending)
            return;
        ending = true;
        endReason = reason;
        if (log)
            qCWarning(lcPlatform).noquote() << QStringLiteral("canal: conexão encerrada: %1").arg(reason);
        wakeUp();
    }

    void endAfterBadInput(const QString& reason)
    {
        const std::lock_guard lock(mutex);
        beginEnd(reason, true);
    }

    // Under the lock. False when the connection has ended, also when the frame makes it end.
    bool enqueue(OutFrame&& frame)
    {
        if (ending)
            return false;
        const qint64 size = frame.bytes.size();
        if (!out.empty() && queued + size > limits.outputBound) {
            beginEnd(QStringLiteral("o par não lê: %1 bytes na fila, limite %2").arg(queued).arg(limits.outputBound),
                     true);
            return false;
        }
        out.push_back(std::move(frame));
        queued += size;
        wakeUp();
        return true;
    }

    // Fails the pending calls, then tells the owner; runs once.
    void finish()
    {
        std::map<qint64, Pending> failed;
        QString reason;
        {
            const std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            ending = true;
            reason = endReason;
            failed.swap(pending);
            out.clear();
            queued = 0;
            if (fd >= 0) {
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
                fd = -1;
            }
        }
        for (auto& [id, call] : failed) {
            if (call.onError)
                call.onError(reason);
        }
        if (onInvalidate)
            onInvalidate();
        // The handlers may hold what holds this state.
        exported = {};
        onInvalidate = nullptr;
        onFrameProgress = nullptr;
    }

    // Writes what the socket takes now. False on a write error.
    bool flush()
    {
        for (;;) {
            OutFrame* head = nullptr;
            qint64 sent = 0;
            {
                const std::lock_guard lock(mutex);
                if (out.empty())
                    return true;
                head = &out.front();
                sent = headSent;
            }
            iovec iov{head->bytes.data() + sent, size_t(head->bytes.size() - sent)};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            std::vector<char> control;
            if (sent == 0 && !head->fds.empty()) {
                const size_t bytes = sizeof(int) * head->fds.size();
                control.assign(CMSG_SPACE(bytes), 0);
                msg.msg_control = control.data();
                msg.msg_controllen = control.size();
                cmsghdr* c = CMSG_FIRSTHDR(&msg);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(bytes);
                auto* slots = reinterpret_cast<int*>(CMSG_DATA(c));
                for (size_t i = 0; i < head->fds.size(); ++i)
                    slots[i] = head->fds[i]->get();
            }
            const ssize_t n = ::sendmsg(fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return true;
                const std::lock_guard lock(mutex);
                beginEnd(QStringLiteral("escrita: %1").arg(errnoText(errno)), false);
                return false;
            }
            const std::lock_guard lock(mutex);
            headSent += n;
            queued -= n;
            if (headSent == head->bytes.size()) {
                out.pop_front();
                headSent = 0;
            } else {
                // The descriptors went with the first byte.
                head->fds.clear();
            }
        }
    }

    // One read. False when the connection must end.
    bool readOnce(XpcFrameReader& reader, std::vector<char>& buffer, const std::shared_ptr<State>& self)
    {
        const qint64 want =
            std::clamp<qint64>(reader.wantedBytes(), kReadChunk, std::max<qint64>(kReadChunk, limits.inboundCap() + 4));
        if (qint64(buffer.size()) < want)
            buffer.resize(size_t(want));
        iovec iov{buffer.data(), size_t(want)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * XpcLimits::maxDescriptorCap)];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            const std::lock_guard lock(mutex);
            beginEnd(QStringLiteral("leitura: %1").arg(errnoText(errno)), false);
            return false;
        }
        std::vector<XpcFd> fds;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const auto* slots = reinterpret_cast<const int*>(CMSG_DATA(c));
            for (size_t i = 0; i < count; ++i) {
                int received = -1;
                std::memcpy(&received, slots + i, sizeof(int));
                fds.push_back(std::make_shared<qv::UniqueFd>(received));
            }
        }
        if (msg.msg_flags & MSG_CTRUNC) {
            endAfterBadInput(QStringLiteral("descritores demais numa leitura"));
            return false;
        }
        if (n == 0) {
            if (reader.pendingBytes() > 0 || !fds.empty()) {
                endAfterBadInput(QStringLiteral("quadro truncado no fim do fluxo"));
            } else {
                const std::lock_guard lock(mutex);
                beginEnd(QStringLiteral("fechada pelo par"), false);
            }
            return false;
        }
        reader.append(buffer.data(), n, std::move(fds));
        bool finishedOne = false;
        for (;;) {
            auto next = reader.next();
            if (!next) {
                endAfterBadInput(next.error());
                return false;
            }
            if (!*next)
                break;
            finishedOne = true;
            if (!dispatch(std::move(**next), self))
                return false;
        }
        if (const auto leftovers = reader.checkLeftovers(); !leftovers) {
            endAfterBadInput(leftovers.error());
            return false;
        }
        // A peer trickling bytes of one frame does not restart its clock.
        const bool partial = reader.pendingBytes() > 0;
        if (onFrameProgress && (partial ? finishedOne || !inFrame : inFrame))
            onFrameProgress(partial);
        inFrame = partial;
        return true;
    }

    bool dispatch(XpcEnvelope&& envelope, const std::shared_ptr<State>& self);
};

struct XpcReplier::Target {
    std::weak_ptr<XpcConnection::State> state;
    qint64 id = 0;
    std::atomic<bool> used{false};
};

bool XpcConnection::State::dispatch(XpcEnvelope&& envelope, const std::shared_ptr<State>& self)
{
    switch (envelope.kind) {
    case XpcEnvelope::Kind::request: {
        const QString op = envelope.op;
        XpcReplier replier;
        replier.m_target = std::make_shared<XpcReplier::Target>();
        replier.m_target->state = self;
        replier.m_target->id = envelope.id;
        if (!exported.request || !exported.request(std::move(envelope), std::move(replier))) {
            endAfterBadInput(QStringLiteral("pedido \"%1\" recusado").arg(op));
            return false;
        }
        break;
    }
    case XpcEnvelope::Kind::message: {
        const QString op = envelope.op;
        if (!exported.message || !exported.message(std::move(envelope))) {
            endAfterBadInput(QStringLiteral("mensagem \"%1\" recusada").arg(op));
            return false;
        }
        break;
    }
    case XpcEnvelope::Kind::reply: {
        Pending call;
        {
            const std::lock_guard lock(mutex);
            const auto it = pending.find(envelope.id);
            if (it == pending.end()) {
                beginEnd(QStringLiteral("resposta %1 sem chamada").arg(envelope.id), true);
                return false;
            }
            call = std::move(it->second);
            pending.erase(it);
        }
        const qint64 id = envelope.id;
        if (!call.onReply || !call.onReply(std::move(envelope))) {
            endAfterBadInput(QStringLiteral("resposta %1 fora do esquema").arg(id));
            return false;
        }
        break;
    }
    }
    const std::lock_guard lock(mutex);
    return !ending;
}

namespace {

void runReader(std::shared_ptr<XpcConnection::State> s)
{
    XpcFrameReader reader(s->limits);
    std::vector<char> buffer;
    for (;;) {
        bool wantOut = false;
        {
            const std::lock_guard lock(s->mutex);
            if (s->ending)
                break;
            wantOut = !s->out.empty();
        }
        pollfd fds[2] = {{s->fd, short(POLLIN | (wantOut ? POLLOUT : 0)), 0}, {s->wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            const std::lock_guard lock(s->mutex);
            s->beginEnd(QStringLiteral("poll: %1").arg(errnoText(errno)), false);
            break;
        }
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const auto got = ::read(s->wake, &count, sizeof(count));
        }
        if ((fds[0].revents & POLLOUT) && !s->flush())
            break;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !s->readOnce(reader, buffer, s))
            break;
    }
    s->finish();
}

}  // namespace

bool XpcReplier::reply(const QCborMap& args, std::span<const int> fds) const
{
    if (!m_target || m_target->used.exchange(true))
        return false;
    const auto state = m_target->state.lock();
    if (!state)
        return false;
    auto copies = duplicated(fds);
    if (!copies)
        return false;
    XpcEnvelope envelope;
    envelope.kind = XpcEnvelope::Kind::reply;
    envelope.id = m_target->id;
    envelope.args = args;
    envelope.fds = std::move(*copies);
    auto frame = encodeXpcFrame(envelope, state->limits);
    if (!frame) {
        // The peer waits for this answer; a reply we cannot send ends the link rather than leaving it waiting.
        const std::lock_guard lock(state->mutex);
        state->beginEnd(QStringLiteral("resposta não enviada: %1").arg(frame.error()), true);
        return false;
    }
    const std::lock_guard lock(state->mutex);
    return state->enqueue(OutFrame{std::move(*frame), std::move(envelope.fds)});
}

XpcConnection::XpcConnection(std::shared_ptr<State> state) : m_state(std::move(state)) {}

XpcConnection::XpcConnection(XpcConnection&&) noexcept = default;

XpcConnection& XpcConnection::operator=(XpcConnection&& other) noexcept
{
    if (this != &other) {
        XpcConnection old(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

XpcConnection::~XpcConnection()
{
    if (!m_state)
        return;
    invalidate();
    if (m_state->thread.joinable()) {
        if (m_state->thread.get_id() == std::this_thread::get_id())
            m_state->thread.detach();
        else
            m_state->thread.join();
    }
}

qv::Expected<XpcConnection, QString> XpcConnection::adopt(int fd, const XpcLimits& limits)
{
    auto state = std::make_shared<State>();
    state->fd = fd;  // closed by the state on every path
    state->limits = limits;
    if (const auto problem = limits.problem())
        return qv::Unexpected(*problem);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return qv::Unexpected(QStringLiteral("socket inutilizável: %1").arg(errnoText(errno)));
    const auto peer = peerOf(fd);
    if (!peer)
        return qv::Unexpected(QStringLiteral("credenciais do par ilegíveis: %1").arg(errnoText(errno)));
    state->peer = *peer;
    state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0)
        return qv::Unexpected(QStringLiteral("eventfd: %1").arg(errnoText(errno)));
    return XpcConnection(std::move(state));
}

qv::Expected<XpcConnection, QString> XpcConnection::connectTo(const QString& path, const XpcLimits& limits,
                                                              const XpcPeerPredicate& acceptPeer)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = path.toLocal8Bit();
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address.sun_path))
        return qv::Unexpected(QStringLiteral("caminho de socket inválido: %1").arg(path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return qv::Unexpected(QStringLiteral("socket: %1").arg(errnoText(errno)));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(fd);
        return qv::Unexpected(QStringLiteral("conexão a %1: %2").arg(path, errnoText(error)));
    }
    auto connection = adopt(fd, limits);
    if (!connection)
        return connection;
    if (acceptPeer && !acceptPeer(connection->peer())) {
        const XpcPeer peer = connection->peer();
        return qv::Unexpected(QStringLiteral("par recusado (uid %1, pid %2)").arg(peer.uid).arg(peer.pid));
    }
    return connection;
}

void XpcConnection::setExportedObject(XpcExportedObject object)
{
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->started)
        m_state->exported = std::move(object);
}

void XpcConnection::setInvalidationHandler(std::function<void()> handler)
{
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->started)
        m_state->onInvalidate = std::move(handler);
}

void XpcConnection::setFrameProgressHandler(std::function<void(bool begun)> handler)
{
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->started)
        m_state->onFrameProgress = std::move(handler);
}

void XpcConnection::resume()
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->started || m_state->finished)
        return;
    m_state->started = true;
    m_state->thread = std::thread(runReader, m_state);
}

XpcPeer XpcConnection::peer() const
{
    return m_state->peer;
}

bool XpcConnection::isValid() const
{
    const std::lock_guard lock(m_state->mutex);
    return !m_state->ending;
}

bool XpcConnection::send(const QString& op, const QCborMap& args, std::span<const int> fds)
{
    auto copies = duplicated(fds);
    if (!copies)
        return false;
    XpcEnvelope envelope;
    envelope.kind = XpcEnvelope::Kind::message;
    envelope.op = op;
    envelope.args = args;
    envelope.fds = std::move(*copies);
    auto frame = encodeXpcFrame(envelope, m_state->limits);
    if (!frame)
        return false;
    const std::lock_guard lock(m_state->mutex);
    return m_state->enqueue(OutFrame{std::move(*frame), std::move(envelope.fds)});
}

void XpcConnection::call(const QString& op, const QCborMap& args, ReplyHandler onReply, ErrorHandler onError,
                         std::span<const int> fds)
{
    auto copies = duplicated(fds);
    if (!copies) {
        if (onError)
            onError(copies.error());
        return;
    }
    XpcEnvelope envelope;
    envelope.kind = XpcEnvelope::Kind::request;
    envelope.op = op;
    envelope.args = args;
    envelope.fds = std::move(*copies);
    QString failure;
    {
        const std::lock_guard lock(m_state->mutex);
        envelope.id = m_state->nextId++;
        auto frame = encodeXpcFrame(envelope, m_state->limits);
        if (!frame) {
            failure = frame.error();
        } else if (m_state->ending) {
            failure = m_state->endReason;
        } else {
            m_state->pending.emplace(envelope.id, Pending{std::move(onReply), onError});
            if (!m_state->enqueue(OutFrame{std::move(*frame), std::move(envelope.fds)})) {
                m_state->pending.erase(envelope.id);
                failure = m_state->endReason;
            }
        }
    }
    if (!failure.isNull() && onError)
        onError(failure);
}

void XpcConnection::invalidate()
{
    bool finishHere = false;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->beginEnd(QStringLiteral("invalidada"), false);
        finishHere = !m_state->started;
    }
    if (finishHere)
        m_state->finish();
}

}  // namespace qv::platform
