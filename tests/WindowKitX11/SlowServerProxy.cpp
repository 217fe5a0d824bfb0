#include "SlowServerProxy.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include <QtGlobal>

namespace qv::windowkit::test {

namespace {

constexpr quint8 kQueryExtension = 98;
constexpr quint8 kNoOperation = 127;
constexpr quint8 kReply = 1;
constexpr quint8 kGenericEvent = 35;
constexpr quint8 kKeymapNotify = 11;

quint16 read16(const QByteArray& bytes, qsizetype at)
{
    quint16 value = 0;
    std::memcpy(&value, bytes.constData() + at, 2);
    return value;
}

quint32 read32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

qsizetype padded(qsizetype n)
{
    return (n + 3) & ~qsizetype(3);
}

/// The X server's socket for a display number: abstract first, as xcb tries it.
sockaddr_un address(const QByteArray& path, bool abstract, socklen_t& length)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const qsizetype at = abstract ? 1 : 0;
    std::memcpy(addr.sun_path + at, path.constData(), std::size_t(path.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(at + path.size()) + (abstract ? 0 : 1));
    return addr;
}

QByteArray socketPath(const QByteArray& number)
{
    return QByteArrayLiteral("/tmp/.X11-unix/X") + number;
}

int connectToServer(const QByteArray& number)
{
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un addr = address(socketPath(number), abstract, length);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

/// Sends `bytes` with the descriptors `passing` attached to their first part (as a client passes a memory file with
/// its request), which are then closed here.
bool writeAll(int fd, const QByteArray& bytes, std::vector<int>& passing)
{
    qsizetype done = 0;
    if (!passing.empty() && !bytes.isEmpty()) {
        iovec part{const_cast<char*>(bytes.constData()), std::size_t(bytes.size())};
        std::vector<char> control(CMSG_SPACE(sizeof(int) * passing.size()));
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * passing.size());
        std::memcpy(CMSG_DATA(header), passing.data(), sizeof(int) * passing.size());
        ssize_t n = -1;
        do
            n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        for (const int passed : passing)
            ::close(passed);
        passing.clear();
        if (n <= 0)
            return false;
        done = n;
    }
    while (done < bytes.size()) {
        // A peer that hung up must end the link, not the test process.
        const ssize_t n = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    std::vector<int> none;
    return writeAll(fd, bytes, none);
}

}  // namespace

/// One client and its connection to the server.
struct SlowServerProxy::Link {
    int client = -1;
    int server = -1;
    QByteArray fromClient;
    QByteArray fromServer;
    bool clientSetupDone = false;
    bool serverSetupDone = false;
    /// The sequence number of the last request read (16 bits on the wire).
    quint16 sequence = 0;
    std::optional<quint16> holdFrom;
    bool holding = false;
    QByteArray held;
    std::vector<quint16> extensionQueries;
    /// Descriptors the client passed (a shared memory file), sent on with the next requests.
    std::vector<int> passing;

    ~Link()
    {
        for (const int fd : passing)
            ::close(fd);
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }
};

SlowServerProxy::SlowServerProxy(QByteArray hiddenExtension) : m_hiddenExtension(std::move(hiddenExtension))
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.indexOf(':');
    if (colon < 0)
        return;
    m_serverDisplay = display.mid(colon + 1).split('.').value(0);
    for (int number = 2000; number < 3000 && m_displayName.isEmpty(); ++number) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un addr = address(socketPath(QByteArray::number(number)), true, length);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 && ::listen(fd, 8) == 0) {
            m_listener = fd;
            m_displayName = ':' + QByteArray::number(number);
        } else {
            ::close(fd);
        }
    }
    if (m_listener < 0)
        return;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

SlowServerProxy::~SlowServerProxy()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    m_links.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_wake >= 0)
        ::close(m_wake);
}

void SlowServerProxy::holdFrom(Rule rule, bool swallow)
{
    const std::lock_guard lock(m_mutex);
    m_rule = std::move(rule);
    m_swallow = swallow;
}

void SlowServerProxy::drop(Rule rule)
{
    const std::lock_guard lock(m_mutex);
    m_dropRule = std::move(rule);
}

void SlowServerProxy::release()
{
    const std::lock_guard lock(m_mutex);
    m_rule = nullptr;
    for (const auto& link : m_links) {
        link->holdFrom.reset();
        link->holding = false;
        writeAll(link->client, std::exchange(link->held, {}));
    }
}

void SlowServerProxy::run()
{
    for (;;) {
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            for (const auto& link : m_links) {
                fds.push_back({link->client, POLLIN, 0});
                fds.push_back({link->server, POLLIN, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        const std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        if (fds[1].revents & POLLIN)
            accept();
        for (std::size_t i = 2; i + 1 < fds.size(); i += 2) {
            Link* link = nullptr;
            for (const auto& candidate : m_links) {
                if (candidate->client == fds[i].fd)
                    link = candidate.get();
            }
            if (!link)
                continue;
            const bool open = (!fds[i].revents || pump(*link, true)) && (!fds[i + 1].revents || pump(*link, false));
            if (!open)
                std::erase_if(m_links, [link](const auto& l) { return l.get() == link; });
        }
    }
}

void SlowServerProxy::accept()
{
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = connectToServer(m_serverDisplay);
    if (link->server >= 0)
        m_links.push_back(std::move(link));
}

bool SlowServerProxy::pump(Link& link, bool fromClient)
{
    char buffer[65536];
    if (fromClient) {
        iovec part{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(link.client, &message, MSG_CMSG_CLOEXEC);
        if (n <= 0)
            return false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                link.passing.push_back(fd);
            }
        }
        // Requests go on at once; only what comes back is held.
        link.fromClient.append(buffer, n);
        return writeAll(link.server, takeRequests(link), link.passing);
    }
    const ssize_t n = ::read(link.server, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    link.fromServer.append(buffer, n);
    forwardFromServer(link);
    return true;
}

QByteArray SlowServerProxy::takeRequests(Link& link)
{
    QByteArray& in = link.fromClient;
    QByteArray out;
    if (!link.clientSetupDone) {
        if (in.size() < 12)
            return out;
        const qsizetype size = 12 + padded(read16(in, 6)) + padded(read16(in, 8));
        if (in.size() < size)
            return out;
        out += in.left(size);
        in.remove(0, size);
        link.clientSetupDone = true;
    }
    for (;;) {
        if (in.size() < 4)
            return out;
        qsizetype size = qsizetype(read16(in, 2)) * 4;
        qsizetype body = 4;
        if (size == 0) {
            // BIG-REQUESTS: the length follows the header.
            if (in.size() < 8)
                return out;
            size = qsizetype(read32(in, 4)) * 4;
            body = 8;
        }
        if (size < body || in.size() < size)
            return out;
        ++link.sequence;
        Request request;
        request.opcode = quint8(in[0]);
        request.data = quint8(in[1]);
        if (size >= body + 4)
            request.firstWord = read32(in, body);
        if (request.opcode == kQueryExtension && size >= 8) {
            const qsizetype length = read16(in, 4);
            if (size >= 8 + length && in.mid(8, length) == m_hiddenExtension && !m_hiddenExtension.isEmpty())
                link.extensionQueries.push_back(link.sequence);
        }
        QByteArray bytes = in.left(size);
        in.remove(0, size);
        if (m_dropRule && m_dropRule(request)) {
            m_dropRule = nullptr;
            bytes[0] = char(kNoOperation);
        }
        if (m_rule && !link.holdFrom && m_rule(request)) {
            link.holdFrom = link.sequence;
            m_rule = nullptr;
            if (std::exchange(m_swallow, false))
                bytes[0] = char(kNoOperation);
        }
        out += bytes;
    }
}

void SlowServerProxy::forwardFromServer(Link& link)
{
    QByteArray& in = link.fromServer;
    QByteArray out;
    if (!link.serverSetupDone) {
        if (in.size() < 8)
            return;
        const qsizetype size = 8 + qsizetype(read16(in, 6)) * 4;
        if (in.size() < size)
            return;
        out += in.left(size);
        in.remove(0, size);
        link.serverSetupDone = true;
    }
    while (in.size() >= 32) {
        const quint8 type = quint8(in[0]) & 0x7f;
        qsizetype size = 32;
        if (type == kReply || type == kGenericEvent)
            size += qsizetype(read32(in, 4)) * 4;
        if (in.size() < size)
            break;
        QByteArray packet = in.left(size);
        in.remove(0, size);
        const quint16 sequence = read16(packet, 2);
        if (type == kReply) {
            const auto hidden = std::find(link.extensionQueries.begin(), link.extensionQueries.end(), sequence);
            if (hidden != link.extensionQueries.end()) {
                packet[8] = 0;  // present: no
                link.extensionQueries.erase(hidden);
            }
        }
        if (!link.holding && link.holdFrom && type != kKeymapNotify && quint16(sequence - *link.holdFrom) < 0x8000)
            link.holding = true;
        if (link.holding)
            link.held += packet;
        else
            out += packet;
    }
    if (!out.isEmpty())
        writeAll(link.client, out);
}

}  // namespace qv::windowkit::test
