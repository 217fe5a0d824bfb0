#include "QuorvelleCore/Bus/BusSignalReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/ErrnoText.h"
#include "Platform/UniqueFd.h"
#include "QuorvelleCore/Bus/BusWire.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"

namespace qv {

namespace busreader {

using namespace std::chrono_literals;

const QByteArray busName = QByteArrayLiteral("org.freedesktop.DBus");
const QByteArray busPath = QByteArrayLiteral("/org/freedesktop/DBus");
// Skipped bytes pass through this much memory at a time; the socket's buffer is widened to match, so that a flood
// costs few wake-ups.
constexpr qint64 kChunk = 256 * 1024;
// The handshake with the bus daemon, on the caller's thread: the local daemon answers at once.
constexpr auto kHandshakeBound = 2s;

QByteArray unescaped(QByteArrayView value)
{
    return QByteArray::fromPercentEncoding(value.toByteArray());
}

/// The socket of one "unix:" alternative of an address, connected; nothing for any other kind.
std::optional<UniqueFd> connectTo(QByteArrayView entry)
{
    if (!entry.startsWith("unix:"))
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length = 0;
    for (const QByteArray& pair : entry.sliced(5).toByteArray().split(',')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = pair.left(eq);
        const QByteArray value = unescaped(QByteArrayView(pair).sliced(eq + 1));
        if ((key != "path" && key != "abstract") || value.isEmpty()
            || value.size() >= qsizetype(sizeof(address.sun_path)) - 1)
            continue;
        const bool abstract = key == "abstract";
        std::memcpy(address.sun_path + (abstract ? 1 : 0), value.constData(), size_t(value.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + value.size() + (abstract ? 0 : 1));
        break;
    }
    if (length == 0)
        return std::nullopt;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::nullopt;
    const int buffer = int(kChunk) * 4;
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        return std::nullopt;
    return fd;
}

bool sendAll(int fd, QByteArrayView bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

/// One line of the authentication exchange, without its "\r\n"; nothing past the bound or at the end.
std::optional<QByteArray> readLine(int fd)
{
    QByteArray line;
    const auto until = std::chrono::steady_clock::now() + kHandshakeBound;
    while (!line.endsWith("\r\n")) {
        if (line.size() > 512)
            return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0ms || ::poll(&p, 1, int(left.count())) <= 0)
            return std::nullopt;
        char c = 0;
        // One byte at a time: nothing past the line may be taken from the socket before the reader runs.
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        line.append(c);
    }
    line.chop(2);
    return line;
}

struct SignalRule {
    QByteArray rule;
    QByteArray path;
    QByteArray interface;
    QByteArray member;
    QByteArray arg0;
    BusSignalReader::Handler handler;
};

}  // namespace busreader

using namespace busreader;

struct BusSignalReader::State {
    UniqueFd socket{-1};
    UniqueFd wake{-1};
    std::thread thread;

    std::mutex writeMutex;
    std::atomic<quint32> nextSerial{1};

    mutable std::mutex mutex;
    std::condition_variable replied;
    std::map<quint64, SignalRule> subscriptions;
    quint64 nextSubscription = 1;
    // Replies are kept only for the calls someone waits for.
    std::set<quint32> awaited;
    std::set<quint32> replies;
    bool connected = true;
    bool stopping = false;
    qint64 skipped = 0;
    LogThrottle lines;

    // Reader thread only.
    QByteArray pending;
    qint64 toSkip = 0;

    bool write(const QByteArray& message)
    {
        const std::lock_guard lock(writeMutex);
        return sendAll(socket.get(), message);
    }

    quint32 call(QByteArrayView interface, QByteArrayView member, const std::optional<QByteArray>& argument,
                 bool awaitReply = false)
    {
        const quint32 serial = nextSerial++;
        if (awaitReply) {
            const std::lock_guard lock(mutex);
            awaited.insert(serial);
        }
        if (write(buswire::methodCall(serial, busName, busPath, interface, member, argument)))
            return serial;
        const std::lock_guard lock(mutex);
        awaited.erase(serial);
        return 0;
    }

    void run()
    {
        std::vector<char> chunk(static_cast<size_t>(kChunk));
        for (;;) {
            pollfd fds[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                end(QStringLiteral("poll: %1").arg(platform::errnoText(errno)));
                return;
            }
            if (fds[1].revents & POLLIN)
                return;
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readAvailable(chunk))
                return;
        }
    }

    /// Reads what the socket has now. False when the connection ended.
    bool readAvailable(std::vector<char>& chunk)
    {
        for (;;) {
            qint64 want = kChunk;
            if (toSkip == 0) {
                const auto header =
                    pending.size() >= buswire::fixedHeaderSize ? buswire::readFixedHeader(pending) : std::nullopt;
                want = header ? header->totalLength() - pending.size() : buswire::fixedHeaderSize - pending.size();
            }
            want = std::min<qint64>(want, toSkip > 0 ? std::min(toSkip, kChunk) : kChunk);
            const ssize_t n = ::recv(socket.get(), chunk.data(), size_t(want), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0) {
                end(n == 0 ? QStringLiteral("fechada pelo barramento") : platform::errnoText(errno));
                return false;
            }
            if (toSkip > 0) {
                toSkip -= n;
                continue;
            }
            pending.append(chunk.data(), n);
            if (!takeMessage())
                return false;
        }
    }

    /// Acts on the bytes gathered: a fixed header decides whether the message is read or skipped; a whole message is
    /// handed on. False when the stream is not the bus's format.
    bool takeMessage()
    {
        if (pending.size() < buswire::fixedHeaderSize)
            return true;
        const auto header = buswire::readFixedHeader(pending);
        if (!header) {
            end(QStringLiteral("cabeçalho ilegível"));
            return false;
        }
        if (header->bodyLength > bodyLimit || header->headerLength > headerLimit) {
            // Refused by what it announces: the rest streams past unkept.
            toSkip = header->totalLength() - pending.size();
            pending.clear();
            noteSkipped(header->totalLength());
            return true;
        }
        if (pending.size() < header->totalLength())
            return true;
        const auto message = buswire::parse(pending);
        pending.clear();
        if (message)
            dispatch(*message);
        return true;
    }

    void noteSkipped(qint64 bytes)
    {
        {
            const std::lock_guard lock(mutex);
            ++skipped;
        }
        if (const auto line = lines.keyedLine(QStringLiteral("size"),
                                              QStringLiteral("barramento: mensagem de %1 bytes descartada sem ler, "
                                                             "acima do limite")
                                                  .arg(bytes),
                                              std::chrono::steady_clock::now()))
            qCWarning(lcSecurity).noquote() << *line;
    }

    void dispatch(const buswire::Message& message)
    {
        if (message.type == buswire::MessageType::methodReturn || message.type == buswire::MessageType::error) {
            const std::lock_guard lock(mutex);
            if (message.replySerial && awaited.erase(*message.replySerial) > 0) {
                replies.insert(*message.replySerial);
                replied.notify_all();
            }
            return;
        }
        if (message.type != buswire::MessageType::signal || message.strings.isEmpty())
            return;
        std::vector<Handler> handlers;
        {
            const std::lock_guard lock(mutex);
            for (const auto& [id, s] : subscriptions)
                if (s.path == message.path && s.interface == message.interface && s.member == message.member
                    && s.arg0 == message.strings.front())
                    handlers.push_back(s.handler);
        }
        for (const Handler& handler : handlers)
            handler(message.strings);
    }

    void end(const QString& why)
    {
        {
            const std::lock_guard lock(mutex);
            connected = false;
            replied.notify_all();
        }
        qCInfo(lcSecurity).noquote() << QStringLiteral("barramento: leitor de avisos encerrado: %1").arg(why);
    }
};

BusSignalReader::BusSignalReader(std::shared_ptr<State> state) : m_state(std::move(state)) {}

BusSignalReader::~BusSignalReader()
{
    const quint64 one = 1;
    (void)::write(m_state->wake.get(), &one, sizeof(one));
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::shared_ptr<BusSignalReader> BusSignalReader::session()
{
    static const std::shared_ptr<BusSignalReader> reader =
        [] {
            const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            auto connected = connect(address);
            if (!connected) {
                qCInfo(lcSecurity).noquote()
                    << QStringLiteral("barramento: leitor de avisos próprio indisponível (%1)").arg(connected.error());
                return std::shared_ptr<BusSignalReader>();
            }
            return *connected;
        }();
    return reader;
}

qv::Expected<std::shared_ptr<BusSignalReader>, QString> BusSignalReader::connect(const QByteArray& address)
{
    std::optional<UniqueFd> socket;
    for (const QByteArray& entry : address.split(';')) {
        socket = connectTo(entry);
        if (socket)
            break;
    }
    if (!socket)
        return qv::Unexpected(
            QStringLiteral("nenhum endereço unix alcançável em \"%1\"").arg(QString::fromUtf8(address)));
    // EXTERNAL: the daemon reads who we are from the socket; we only name our uid, in hex of its decimal text.
    const QByteArray auth = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::geteuid()).toHex() + "\r\n";
    if (!sendAll(socket->get(), auth))
        return qv::Unexpected(QStringLiteral("autenticação não enviada"));
    const auto answer = readLine(socket->get());
    if (!answer || !answer->startsWith("OK "))
        return qv::Unexpected(QStringLiteral("autenticação recusada"));
    if (!sendAll(socket->get(), "BEGIN\r\n"))
        return qv::Unexpected(QStringLiteral("autenticação não concluída"));

    auto state = std::make_shared<State>();
    state->socket = std::move(*socket);
    state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (state->wake.get() < 0)
        return qv::Unexpected(QStringLiteral("eventfd: %1").arg(platform::errnoText(errno)));
    if (state->call("org.freedesktop.DBus", "Hello", std::nullopt) == 0)
        return qv::Unexpected(QStringLiteral("Hello não enviado"));
    state->thread = std::thread([s = state.get()] { s->run(); });
    return std::shared_ptr<BusSignalReader>(new BusSignalReader(std::move(state)));
}

quint64 BusSignalReader::subscribe(const QByteArray& path, const QByteArray& interface, const QByteArray& member,
                                   const QByteArray& arg0, Handler handler)
{
    SignalRule s{"type='signal',path=" + buswire::quotedRuleValue(path)
                     + ",interface=" + buswire::quotedRuleValue(interface)
                     + ",member=" + buswire::quotedRuleValue(member) + ",arg0=" + buswire::quotedRuleValue(arg0),
                 path,
                 interface,
                 member,
                 arg0,
                 std::move(handler)};
    const QByteArray rule = s.rule;
    quint64 id = 0;
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->connected)
            return 0;
        id = m_state->nextSubscription++;
        m_state->subscriptions.emplace(id, std::move(s));
    }
    if (m_state->call("org.freedesktop.DBus", "AddMatch", rule) != 0)
        return id;
    const std::lock_guard lock(m_state->mutex);
    m_state->subscriptions.erase(id);
    return 0;
}

void BusSignalReader::unsubscribe(quint64 id)
{
    QByteArray rule;
    {
        const std::lock_guard lock(m_state->mutex);
        const auto it = m_state->subscriptions.find(id);
        if (it == m_state->subscriptions.end())
            return;
        rule = it->second.rule;
        m_state->subscriptions.erase(it);
    }
    (void)m_state->call("org.freedesktop.DBus", "RemoveMatch", rule);
}

bool BusSignalReader::sync(std::chrono::milliseconds bound)
{
    const quint32 serial = m_state->call("org.freedesktop.DBus.Peer", "Ping", std::nullopt, true);
    if (serial == 0)
        return false;
    std::unique_lock lock(m_state->mutex);
    m_state->replied.wait_for(lock, bound, [&] { return !m_state->connected || m_state->replies.contains(serial); });
    m_state->awaited.erase(serial);
    return m_state->replies.erase(serial) > 0;
}

bool BusSignalReader::isConnected() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->connected;
}

qint64 BusSignalReader::skippedBySize() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->skipped;
}

}  // namespace qv
