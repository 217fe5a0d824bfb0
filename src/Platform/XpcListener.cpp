#include "Platform/XpcListener.h"

#include "Platform/ErrnoText.h"
#include "Platform/PrivateFolder.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/LogThrottle.h"
#include "Platform/PlatformLog.h"

namespace qv::platform {

namespace {

bool fillAddress(const QByteArray& native, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

qv::Expected<void, QString> checkFolder(const QByteArray& folder, XpcListener::Mode mode)
{
    const bool isPrivate = mode == XpcListener::Mode::privateFolder;
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0) {
        if (errno != ENOENT)
            return qv::Unexpected(QStringLiteral("pasta %1: %2").arg(QString::fromLocal8Bit(folder), errnoText(errno)));
        if (::mkdir(folder.constData(), isPrivate ? 0700 : 0755) != 0 && errno != EEXIST)
            return qv::Unexpected(QStringLiteral("pasta %1: %2").arg(QString::fromLocal8Bit(folder), errnoText(errno)));
        if (::lstat(folder.constData(), &st) != 0)
            return qv::Unexpected(QStringLiteral("pasta %1: %2").arg(QString::fromLocal8Bit(folder), errnoText(errno)));
    }
    const QString name = QString::fromLocal8Bit(folder);
    if (!S_ISDIR(st.st_mode))
        return qv::Unexpected(QStringLiteral("%1 não é uma pasta").arg(name));
    const mode_t bits = st.st_mode & 07777;
    if (isPrivate) {
        // The suite's one private-folder rule; owner-only access must still let the owner in.
        if (const auto problem = PrivateFolder::ownershipProblem(st)) {
            if (problem->kind == PrivateFolder::Problem::Kind::otherOwner)
                return qv::Unexpected(QStringLiteral("pasta %1 de outro dono (uid %2)").arg(name).arg(problem->owner));
            return qv::Unexpected(
                QStringLiteral("pasta %1 com modo %2").arg(name).arg(problem->mode, 4, 8, QLatin1Char('0')));
        }
        if ((bits & 0700) != 0700)
            return qv::Unexpected(QStringLiteral("pasta %1 com modo %2").arg(name).arg(bits, 4, 8, QLatin1Char('0')));
        return {};
    }
    // The public mode keeps its own rule: writable by no one else.
    if (st.st_uid != ::geteuid())
        return qv::Unexpected(QStringLiteral("pasta %1 de outro dono (uid %2)").arg(name).arg(st.st_uid));
    if ((bits & 022) != 0)
        return qv::Unexpected(QStringLiteral("pasta %1 com modo %2").arg(name).arg(bits, 4, 8, QLatin1Char('0')));
    return {};
}

}  // namespace

struct XpcListener::State {
    Options options;
    LogThrottle refusals;
    int fd = -1;
    int wake = -1;
    QByteArray boundPath;  // unlinked when the listener goes; empty for an inherited socket
    dev_t boundDevice = 0;
    ino_t boundInode = 0;

    std::mutex mutex;
    ConnectionHandler onConnection;
    bool stopping = false;
    std::thread thread;

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
        if (wake >= 0)
            ::close(wake);
    }

    void acceptOne()
    {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                qCWarning(lcPlatform).noquote() << QStringLiteral("canal: accept falhou: %1").arg(errnoText(errno));
            return;
        }
        auto connection = XpcConnection::adopt(client, options.limits);
        if (!connection) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("canal: conexão aceita inutilizável: %1").arg(connection.error());
            return;
        }
        const XpcPeer peer = connection->peer();
        if (options.acceptPeer && !options.acceptPeer(peer)) {
            // A refused peer may connect in a loop, from ever new processes: one line per uid at most.
            if (const auto line = refusals.keyedLine(
                    QString::number(peer.uid),
                    QStringLiteral("canal: par recusado (uid %1, pid %2)").arg(peer.uid).arg(peer.pid), options.now()))
                qCInfo(lcPlatform).noquote() << *line;
            return;  // closed here, before any frame is read
        }
        ConnectionHandler handler;
        {
            const std::lock_guard lock(mutex);
            handler = onConnection;
        }
        if (handler)
            handler(std::move(*connection));
    }
};

namespace {

void runAccept(std::shared_ptr<XpcListener::State> s)
{
    for (;;) {
        {
            const std::lock_guard lock(s->mutex);
            if (s->stopping)
                return;
        }
        pollfd fds[2] = {{s->fd, POLLIN, 0}, {s->wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("canal: poll do ouvinte falhou: %1").arg(errnoText(errno));
            return;
        }
        if (fds[1].revents & POLLIN)
            continue;
        if (fds[0].revents & POLLIN)
            s->acceptOne();
    }
}

qv::Expected<std::shared_ptr<XpcListener::State>, QString> makeState(XpcListener::Options&& options)
{
    if (const auto problem = options.limits.problem())
        return qv::Unexpected(*problem);
    if (options.mode == XpcListener::Mode::publicFolder && !options.acceptPeer)
        return qv::Unexpected(QStringLiteral("um ouvinte público precisa de um critério de pares"));
    auto state = std::make_shared<XpcListener::State>();
    state->options = std::move(options);
    if (!state->options.now)
        state->options.now = [] { return std::chrono::steady_clock::now(); };
    state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0)
        return qv::Unexpected(QStringLiteral("eventfd: %1").arg(errnoText(errno)));
    return state;
}

}  // namespace

XpcListener::XpcListener(std::shared_ptr<State> state) : m_state(std::move(state)) {}

XpcListener::~XpcListener()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_state->wake, &one, sizeof(one));
    if (m_state->thread.joinable()) {
        if (m_state->thread.get_id() == std::this_thread::get_id())
            m_state->thread.detach();
        else
            m_state->thread.join();
    }
    // Only the file this listener made: a later listener may have replaced it.
    struct stat st {};
    if (!m_state->boundPath.isEmpty() && ::lstat(m_state->boundPath.constData(), &st) == 0
        && st.st_dev == m_state->boundDevice && st.st_ino == m_state->boundInode)
        ::unlink(m_state->boundPath.constData());
}

qv::Expected<std::unique_ptr<XpcListener>, QString> XpcListener::listen(const QString& path, Options options)
{
    const XpcListener::Mode mode = options.mode;
    auto state = makeState(std::move(options));
    if (!state)
        return qv::Unexpected(state.error());
    const QByteArray native = path.toLocal8Bit();
    sockaddr_un address{};
    if (!fillAddress(native, &address) || !native.startsWith('/'))
        return qv::Unexpected(QStringLiteral("caminho de socket inválido: %1").arg(path));
    const QByteArray folder = native.left(std::max<qsizetype>(1, native.lastIndexOf('/')));
    if (auto checked = checkFolder(folder, mode); !checked)
        return qv::Unexpected(checked.error());

    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return qv::Unexpected(QStringLiteral("%1 existe e não é um socket").arg(path));
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return qv::Unexpected(QStringLiteral("socket: %1").arg(errnoText(errno)));
        const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(probe);
        if (live)
            return qv::Unexpected(QStringLiteral("%1 já tem um ouvinte").arg(path));
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return qv::Unexpected(QStringLiteral("socket velho %1: %2").arg(path, errnoText(errno)));
    }

    (*state)->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if ((*state)->fd < 0)
        return qv::Unexpected(QStringLiteral("socket: %1").arg(errnoText(errno)));
    if (::bind((*state)->fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return qv::Unexpected(QStringLiteral("bind %1: %2").arg(path, errnoText(errno)));
    (*state)->boundPath = native;
    if (::lstat(native.constData(), &st) == 0) {
        (*state)->boundDevice = st.st_dev;
        (*state)->boundInode = st.st_ino;
    }
    const mode_t socketMode = mode == Mode::privateFolder ? 0600 : 0666;
    if (::chmod(native.constData(), socketMode) != 0 || ::listen((*state)->fd, 64) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        (*state)->boundPath.clear();
        return qv::Unexpected(QStringLiteral("escuta em %1: %2").arg(path, errnoText(error)));
    }
    return std::unique_ptr<XpcListener>(new XpcListener(std::move(*state)));
}

qv::Expected<std::unique_ptr<XpcListener>, QString> XpcListener::adopt(int listeningFd, Options options)
{
    auto state = makeState(std::move(options));
    if (!state) {
        ::close(listeningFd);
        return qv::Unexpected(state.error());
    }
    (*state)->fd = listeningFd;
    int domain = 0;
    int type = 0;
    int accepting = 0;
    socklen_t length = sizeof(int);
    const bool ok = ::getsockopt(listeningFd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 && domain == AF_UNIX
                    && ::getsockopt(listeningFd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM
                    && ::getsockopt(listeningFd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && accepting == 1;
    if (!ok)
        return qv::Unexpected(QStringLiteral("o descritor %1 não é um socket Unix à escuta").arg(listeningFd));
    const int flags = ::fcntl(listeningFd, F_GETFL);
    if (flags < 0 || ::fcntl(listeningFd, F_SETFL, flags | O_NONBLOCK) != 0
        || ::fcntl(listeningFd, F_SETFD, FD_CLOEXEC) != 0)
        return qv::Unexpected(QStringLiteral("descritor %1: %2").arg(listeningFd).arg(errnoText(errno)));
    return std::unique_ptr<XpcListener>(new XpcListener(std::move(*state)));
}

std::optional<int> XpcListener::socketActivationFd()
{
    bool pidOk = false;
    bool countOk = false;
    const qint64 pid = qEnvironmentVariable("LISTEN_PID").toLongLong(&pidOk);
    const int count = qEnvironmentVariable("LISTEN_FDS").toInt(&countOk);
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");
    if (!pidOk || !countOk || pid != qint64(::getpid()) || count < 1)
        return std::nullopt;
    return 3;  // SD_LISTEN_FDS_START
}

void XpcListener::setConnectionHandler(ConnectionHandler handler)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->onConnection = std::move(handler);
}

void XpcListener::resume()
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->thread.joinable() || m_state->stopping)
        return;
    m_state->thread = std::thread(runAccept, m_state);
}

}  // namespace qv::platform
