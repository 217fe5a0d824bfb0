#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCborArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "Platform/LogThrottle.h"
#include "Platform/XpcListener.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

/// Waits, bounded, for something another thread reports.
class Signal {
public:
    void add(int n = 1)
    {
        const std::lock_guard lock(m_mutex);
        m_count += n;
        m_changed.notify_all();
    }
    bool waitFor(int count, std::chrono::seconds bound = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_count >= count; });
    }
    int count()
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

XpcLimits limits(qint64 frameCap = 64 * 1024, int fds = 2, qint64 bound = 1024 * 1024)
{
    XpcLimits l;
    l.frameCap = frameCap;
    l.descriptorCap = fds;
    l.depthCap = 8;
    l.outputBound = bound;
    return l;
}

/// Answers every request with its own args plus "by".
XpcExportedObject echo(const QString& by)
{
    XpcExportedObject object;
    object.request = [by](XpcEnvelope&& request, XpcReplier reply) {
        QCborMap args = request.args;
        args.insert(QStringLiteral("by"), by);
        args.insert(QStringLiteral("op"), request.op);
        (void)reply.reply(args);
        return true;
    };
    return object;
}

std::pair<int, int> socketPair()
{
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
}

QByteArray frameOf(const XpcEnvelope& envelope, const XpcLimits& l = limits())
{
    auto frame = encodeXpcFrame(envelope, l);
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(QByteArray());
}

XpcEnvelope requestEnvelope(qint64 id, const QString& op, QCborMap args = {})
{
    XpcEnvelope e;
    e.kind = XpcEnvelope::Kind::request;
    e.id = id;
    e.op = op;
    e.args = std::move(args);
    return e;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

/// Reads one reply frame from a raw socket end.
std::optional<XpcEnvelope> readEnvelope(int fd)
{
    XpcFrameReader reader(limits());
    char buffer[4096];
    for (;;) {
        auto next = reader.next();
        if (!next)
            return std::nullopt;
        if (*next)
            return std::move(**next);
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return std::nullopt;
        reader.append(buffer, n);
    }
}

int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(XpcChannelTest, requestsMeetTheirRepliesInBothDirections)
{
    const auto [a, b] = socketPair();
    auto left = XpcConnection::adopt(a, limits());
    auto right = XpcConnection::adopt(b, limits());
    ASSERT_TRUE(left && right);
    left->setExportedObject(echo(QStringLiteral("left")));
    right->setExportedObject(echo(QStringLiteral("right")));
    left->resume();
    right->resume();
    EXPECT_EQ(left->peer().pid, ::getpid());

    Signal done;
    QCborMap fromRight;
    QCborMap fromLeft;
    left->call(
        QStringLiteral("ping"), QCborMap{{QStringLiteral("n"), 1}},
        [&](XpcEnvelope&& reply) {
            fromRight = reply.args;
            done.add();
            return true;
        },
        [](const QString&) { ADD_FAILURE(); });
    right->call(
        QStringLiteral("pong"), QCborMap{{QStringLiteral("n"), 2}},
        [&](XpcEnvelope&& reply) {
            fromLeft = reply.args;
            done.add();
            return true;
        },
        [](const QString&) { ADD_FAILURE(); });
    ASSERT_TRUE(done.waitFor(2));
    EXPECT_EQ(fromRight, (QCborMap{{QStringLiteral("n"), 1},
                                   {QStringLiteral("by"), QStringLiteral("right")},
                                   {QStringLiteral("op"), QStringLiteral("ping")}}));
    EXPECT_EQ(fromLeft, (QCborMap{{QStringLiteral("n"), 2},
                                  {QStringLiteral("by"), QStringLiteral("left")},
                                  {QStringLiteral("op"), QStringLiteral("pong")}}));
}

TEST(XpcChannelTest, aHundredConcurrentCallsFromSeveralThreadsEachGetTheirOwnReply)
{
    const auto [a, b] = socketPair();
    auto client = XpcConnection::adopt(a, limits());
    auto server = XpcConnection::adopt(b, limits());
    ASSERT_TRUE(client && server);
    server->setExportedObject(echo(QStringLiteral("server")));
    client->resume();
    server->resume();

    Signal done;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const qint64 n = t * 1000 + i;
                client->call(
                    QStringLiteral("echo"), QCborMap{{QStringLiteral("n"), n}},
                    [&, n](XpcEnvelope&& reply) {
                        if (reply.args.value(QStringLiteral("n")).toInteger() != n)
                            ++mismatches;
                        done.add();
                        return true;
                    },
                    [&](const QString&) { ++mismatches; });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(done.waitFor(100));
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(XpcChannelTest, framesSplitOrJoinedInReadsAndOneWayMessages)
{
    const auto [raw, b] = socketPair();
    auto server = XpcConnection::adopt(b, limits());
    ASSERT_TRUE(server);
    Signal got;
    QStringList ops;
    XpcExportedObject object = echo(QStringLiteral("server"));
    object.message = [&](XpcEnvelope&& message) {
        ops.append(message.op);
        got.add();
        return true;
    };
    server->setExportedObject(object);
    server->resume();

    XpcEnvelope message;
    message.op = QStringLiteral("note");
    message.args = QCborMap{{QStringLiteral("text"), QString(300, QLatin1Char('x'))}};
    // One frame a byte at a time.
    const QByteArray split = frameOf(message);
    for (const char c : split)
        ASSERT_TRUE(writeAll(raw, QByteArray(1, c)));
    ASSERT_TRUE(got.waitFor(1));
    // Three frames in one write: a message, a request and another message.
    message.op = QStringLiteral("second");
    QByteArray joined = frameOf(message) + frameOf(requestEnvelope(5, QStringLiteral("ask")));
    message.op = QStringLiteral("third");
    joined += frameOf(message);
    ASSERT_TRUE(writeAll(raw, joined));
    const auto reply = readEnvelope(raw);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, XpcEnvelope::Kind::reply);
    EXPECT_EQ(reply->id, 5);
    ASSERT_TRUE(got.waitFor(3));
    EXPECT_EQ(ops, (QStringList{QStringLiteral("note"), QStringLiteral("second"), QStringLiteral("third")}));
    ::close(raw);
}

// An owner bounds a frame under way from when its first bytes came in: more bytes of the same frame must not move
// that point, and a frame begun in the read that finished the one before must.
TEST(XpcChannelTest, frameProgressReportsEachFrameBegunAndWhenNoneIsUnderWay)
{
    const auto [raw, b] = socketPair();
    auto server = XpcConnection::adopt(b, limits());
    ASSERT_TRUE(server);
    Signal reported;
    std::mutex mutex;
    std::vector<bool> progress;
    QStringList ops;
    XpcExportedObject object;
    object.message = [&](XpcEnvelope&& message) {
        const std::lock_guard lock(mutex);
        ops.append(message.op);
        return true;
    };
    server->setExportedObject(object);
    server->setFrameProgressHandler([&](bool begun) {
        {
            const std::lock_guard lock(mutex);
            progress.push_back(begun);
        }
        reported.add();
    });
    server->resume();
    const auto frameNamed = [](const char* op) {
        XpcEnvelope message;
        message.op = QString::fromLatin1(op);
        message.args = QCborMap{{QStringLiteral("text"), QString(200, QLatin1Char('y'))}};
        return frameOf(message);
    };
    const auto readerHasTakenAll = [fd = b] {
        for (int i = 0; i < 1000; ++i) {
            int queued = -1;
            if (::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    const QByteArray first = frameNamed("first");
    const QByteArray second = frameNamed("second");
    ASSERT_TRUE(writeAll(raw, first.left(30)));
    ASSERT_TRUE(reported.waitFor(1));
    ASSERT_TRUE(writeAll(raw, first.mid(30) + second.left(10)));
    ASSERT_TRUE(reported.waitFor(2));
    // One more byte of the second frame: the same frame, so nothing is reported.
    ASSERT_TRUE(writeAll(raw, second.mid(10, 1)));
    ASSERT_TRUE(readerHasTakenAll());
    ASSERT_TRUE(writeAll(raw, second.mid(11)));
    ASSERT_TRUE(reported.waitFor(3));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(progress, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ops, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    ::close(raw);
}

TEST(XpcChannelTest, aPassedMemfdReadsBackTheSameBytes)
{
    const auto [a, b] = socketPair();
    auto sender = XpcConnection::adopt(a, limits());
    auto receiver = XpcConnection::adopt(b, limits());
    ASSERT_TRUE(sender && receiver);
    Signal got;
    QByteArray contents;
    XpcExportedObject object;
    object.message = [&](XpcEnvelope&& message) {
        if (message.fds.size() == 1) {
            char buffer[64] = {};
            const ssize_t n = ::pread(message.fds[0]->get(), buffer, sizeof(buffer), 0);
            contents = QByteArray(buffer, int(std::max<ssize_t>(n, 0)));
            const int flags = ::fcntl(message.fds[0]->get(), F_GETFD);
            if (!(flags & FD_CLOEXEC))
                contents = "not close-on-exec";
        }
        got.add();
        return true;
    };
    receiver->setExportedObject(object);
    sender->resume();
    receiver->resume();

    const int memfd = ::memfd_create("xpc-test", MFD_CLOEXEC);
    ASSERT_GE(memfd, 0);
    ASSERT_EQ(::write(memfd, "descritor passado", 18), 18);
    const int fds[] = {memfd};
    ASSERT_TRUE(sender->send(QStringLiteral("file"), QCborMap{}, fds));
    ::close(memfd);
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_EQ(contents, QByteArray("descritor passado", 18));
}

TEST(XpcChannelTest, anEndedConnectionFailsPendingCallsOnceThenInvalidatesOnce)
{
    const auto [a, b] = socketPair();
    auto client = XpcConnection::adopt(a, limits());
    ASSERT_TRUE(client);
    std::optional<XpcConnection> server(XpcConnection::adopt(b, limits()).value());
    Signal received;
    std::vector<XpcReplier> unanswered;
    XpcExportedObject silent;
    silent.request = [&](XpcEnvelope&&, XpcReplier reply) {
        unanswered.push_back(std::move(reply));
        received.add();
        return true;
    };
    server->setExportedObject(silent);

    std::mutex mutex;
    QStringList events;
    Signal ended;
    client->setInvalidationHandler([&] {
        const std::lock_guard lock(mutex);
        events.append(QStringLiteral("invalidated"));
        ended.add();
    });
    client->resume();
    server->resume();
    for (int i = 0; i < 3; ++i) {
        client->call(
            QStringLiteral("wait"), QCborMap{},
            [&](XpcEnvelope&&) {
                const std::lock_guard lock(mutex);
                events.append(QStringLiteral("reply"));
                return true;
            },
            [&, i](const QString&) {
                const std::lock_guard lock(mutex);
                events.append(QStringLiteral("error %1").arg(i));
            });
    }
    ASSERT_TRUE(received.waitFor(3));
    server.reset();
    ASSERT_TRUE(ended.waitFor(1));
    // A reply to a connection that has gone goes nowhere.
    EXPECT_FALSE(unanswered.front().reply(QCborMap{}));
    client->invalidate();
    bool failed = false;
    client->call(
        QStringLiteral("late"), QCborMap{}, [](XpcEnvelope&&) { return true; }, [&](const QString&) { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(client->send(QStringLiteral("late"), QCborMap{}));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(events, (QStringList{QStringLiteral("error 0"), QStringLiteral("error 1"), QStringLiteral("error 2"),
                                   QStringLiteral("invalidated")}));
}

TEST(XpcChannelTest, anUnstartedConnectionInvalidatesAtOnce)
{
    const auto [a, b] = socketPair();
    ::close(b);
    auto connection = XpcConnection::adopt(a, limits());
    ASSERT_TRUE(connection);
    int invalidated = 0;
    int failed = 0;
    connection->setInvalidationHandler([&] { ++invalidated; });
    connection->call(
        QStringLiteral("x"), QCborMap{}, [](XpcEnvelope&&) { return true; }, [&](const QString&) { ++failed; });
    connection->invalidate();
    connection->invalidate();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(invalidated, 1);
}

/// One connection fed raw bytes from the other end of a socketpair; tells when it ends.
struct RawPeer {
    int raw = -1;
    std::optional<XpcConnection> connection;
    Signal ended;
    Signal handled;

    explicit RawPeer(const XpcLimits& l = limits())
    {
        const auto [a, b] = socketPair();
        raw = a;
        connection.emplace(XpcConnection::adopt(b, l).value());
        XpcExportedObject object;
        object.request = [this](XpcEnvelope&&, XpcReplier) {
            handled.add();
            return true;
        };
        object.message = [this](XpcEnvelope&& m) {
            handled.add();
            return m.op != QLatin1String("schema-breaking");
        };
        connection->setExportedObject(object);
        connection->setInvalidationHandler([this] { ended.add(); });
        connection->resume();
    }
    ~RawPeer()
    {
        connection.reset();
        if (raw >= 0)
            ::close(raw);
    }
};

QByteArray lengthPrefix(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(length, bytes.data());
    return bytes;
}

bool sendWithFds(int socket, const QByteArray& bytes, const std::vector<int>& fds)
{
    iovec iov{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
    if (!fds.empty()) {
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    return ::sendmsg(socket, &msg, MSG_NOSIGNAL) == bytes.size();
}

TEST(XpcChannelTest, badInputClosesTheConnectionWithOneLogLine)
{
    XpcEnvelope message;
    message.op = QStringLiteral("m");
    QCborMap deep;
    for (int i = 0; i < 20; ++i)
        deep = QCborMap{{QStringLiteral("d"), deep}};
    XpcEnvelope tooDeep = message;
    tooDeep.args = deep;
    XpcEnvelope wrongSchema = message;
    wrongSchema.op = QStringLiteral("schema-breaking");
    const QByteArray unlimitedDeep = frameOf(tooDeep, [] {
        XpcLimits l = limits();
        l.depthCap = 64;
        return l;
    }());
    const QByteArray notCbor = QByteArray("\xff\xfe garbage", 10);
    const QCborMap noArgs{{QStringLiteral("op"), QStringLiteral("m")}};
    const QByteArray noArgsBytes = noArgs.toCborValue().toCbor();
    const QCborMap withFds{
        {QStringLiteral("op"), QStringLiteral("m")}, {QStringLiteral("args"), QCborMap{}}, {QStringLiteral("fds"), 1}};
    const QByteArray withFdsBytes = withFds.toCborValue().toCbor();
    const QByteArray unknownReply = frameOf([] {
        XpcEnvelope e;
        e.kind = XpcEnvelope::Kind::reply;
        e.id = 99;
        return e;
    }());

    const struct {
        const char* name;
        QByteArray bytes;
        bool closeAfter;
        QString line;
    } cases[] = {
        {"length over the cap", lengthPrefix(64 * 1024 + 1), false,
         QStringLiteral("canal: conexão encerrada: quadro de 65537 bytes anunciado, limite 65536")},
        {"huge length", lengthPrefix(0xffffffffu), false,
         QStringLiteral("canal: conexão encerrada: quadro de 4294967295 bytes anunciado, limite 65536")},
        {"truncated then end of file", frameOf(message).left(7), true,
         QStringLiteral("canal: conexão encerrada: quadro truncado no fim do fluxo")},
        {"not CBOR", lengthPrefix(quint32(notCbor.size())) + notCbor, false,
         QStringLiteral("canal: conexão encerrada: CBOR inválido ou fundo demais")},
        {"too deep", unlimitedDeep, false, QStringLiteral("canal: conexão encerrada: CBOR inválido ou fundo demais")},
        {"trailing bytes", lengthPrefix(quint32(noArgsBytes.size() + 1)) + noArgsBytes + QByteArray(1, '\0'), false,
         QStringLiteral("canal: conexão encerrada: CBOR inválido ou fundo demais")},
        {"no args", lengthPrefix(quint32(noArgsBytes.size())) + noArgsBytes, false,
         QStringLiteral("canal: conexão encerrada: argumentos não são um mapa")},
        {"announced descriptors missing", lengthPrefix(quint32(withFdsBytes.size())) + withFdsBytes, false,
         QStringLiteral("canal: conexão encerrada: 1 descritores anunciados, 0 recebidos")},
        {"schema broken", frameOf(wrongSchema), false,
         QStringLiteral("canal: conexão encerrada: mensagem \"schema-breaking\" recusada")},
        {"reply to no call", unknownReply, false, QStringLiteral("canal: conexão encerrada: resposta 99 sem chamada")},
    };
    for (const auto& c : cases) {
        qv::test::LogCapture capture;
        RawPeer peer;
        ASSERT_TRUE(writeAll(peer.raw, c.bytes)) << c.name;
        if (c.closeAfter)
            ::shutdown(peer.raw, SHUT_WR);
        ASSERT_TRUE(peer.ended.waitFor(1)) << c.name;
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.platform")), QStringList{c.line}) << c.name;
        EXPECT_FALSE(peer.connection->isValid());
        char byte = 0;
        EXPECT_EQ(::read(peer.raw, &byte, 1), 0) << c.name;  // closed from the other side
    }
}

TEST(XpcChannelTest, descriptorsBeyondTheCapAreClosedWithTheConnection)
{
    const int before = openDescriptorCount();
    {
        qv::test::LogCapture capture;
        RawPeer peer(limits(64 * 1024, 1));
        XpcEnvelope message;
        message.op = QStringLiteral("m");
        std::vector<int> sent;
        for (int i = 0; i < 3; ++i)
            sent.push_back(::memfd_create("extra", MFD_CLOEXEC));
        // Announces one, carries three.
        message.fds.push_back(std::make_shared<qv::UniqueFd>(-1));
        const QByteArray frame = frameOf(message);
        ASSERT_TRUE(sendWithFds(peer.raw, frame, sent));
        for (const int fd : sent)
            ::close(fd);
        ASSERT_TRUE(peer.ended.waitFor(1));
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.platform")).size(), 1);
    }
    {
        qv::test::LogCapture capture;
        RawPeer peer(limits(64 * 1024, 1));
        XpcEnvelope message;
        message.op = QStringLiteral("m");
        std::vector<int> sent;
        for (int i = 0; i < 2; ++i) {
            sent.push_back(::memfd_create("over", MFD_CLOEXEC));
            message.fds.push_back(std::make_shared<qv::UniqueFd>(-1));
        }
        // Announces two while the cap is one.
        const QByteArray frame = frameOf(message, limits(64 * 1024, 2));
        ASSERT_TRUE(sendWithFds(peer.raw, frame, sent));
        for (const int fd : sent)
            ::close(fd);
        ASSERT_TRUE(peer.ended.waitFor(1));
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.platform")),
                  QStringList{QStringLiteral("canal: conexão encerrada: 2 descritores anunciados, limite 1")});
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

// Each connection holds its own bound: what it accepted before closing lies between its bound less one frame and
// its bound plus what the kernel took.
TEST(XpcChannelTest, aPeerThatNeverReadsIsClosedWhenTheOutputBoundFills)
{
    const QCborMap payload{{QStringLiteral("p"), QByteArray(4000, 'x')}};
    for (const qint64 bound : {qint64(64 * 1024), qint64(512 * 1024)}) {
        qv::test::LogCapture capture;
        const auto [a, b] = socketPair();
        const int small = 4096;
        ::setsockopt(a, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        ::setsockopt(b, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        auto connection = XpcConnection::adopt(a, limits(16 * 1024, 0, bound));
        ASSERT_TRUE(connection);
        Signal ended;
        connection->setInvalidationHandler([&] { ended.add(); });
        connection->resume();
        qint64 accepted = 0;
        XpcEnvelope sample;
        sample.op = QStringLiteral("m");
        sample.args = payload;
        const qint64 frameSize = frameOf(sample).size();
        while (connection->send(QStringLiteral("m"), payload))
            accepted += frameSize;
        ASSERT_TRUE(ended.waitFor(1));
        EXPECT_GE(accepted, bound - 2 * frameSize) << bound;
        EXPECT_LE(accepted, bound + 48 * 1024) << bound;
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.platform"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("canal: conexão encerrada: o par não lê:")));
        ::close(b);
    }
}

TEST(XpcChannelTest, limitsAreCheckedAtConstruction)
{
    const struct {
        const char* name;
        XpcLimits limits;
        bool usable;
    } cases[] = {
        {"bound below the frame cap", limits(64 * 1024, 0, 64 * 1024 - 1), false},
        {"bound at the frame cap", limits(64 * 1024, 0, 64 * 1024), true},
        {"no frame", limits(0, 0, 10), false},
        {"frame past the length", limits(qint64(1) << 31, 0, qint64(1) << 32), false},
        {"descriptors past the kernel's", limits(1024, 254, 4096), false},
    };
    for (const auto& c : cases) {
        const auto [a, b] = socketPair();
        ::close(b);
        EXPECT_EQ(XpcConnection::adopt(a, c.limits).has_value(), c.usable) << c.name;
        QTemporaryDir dir;
        XpcListener::Options options;
        options.limits = c.limits;
        EXPECT_EQ(XpcListener::listen(dir.filePath(QStringLiteral("s/sock")), options).has_value(), c.usable) << c.name;
    }
}

TEST(XpcChannelTest, bigFrameFitsAnEmptyQueueExactlyAtTheBound)
{
    const auto [a, b] = socketPair();
    auto sender = XpcConnection::adopt(a, limits(70 * 1024, 0, 70 * 1024));
    auto receiver = XpcConnection::adopt(b, limits(70 * 1024, 0, 70 * 1024));
    ASSERT_TRUE(sender && receiver);
    Signal got;
    XpcExportedObject object;
    object.message = [&](XpcEnvelope&& m) {
        if (m.args.value(QStringLiteral("p")).toByteArray().size() == 64 * 1024)
            got.add();
        return true;
    };
    receiver->setExportedObject(object);
    sender->resume();
    receiver->resume();
    ASSERT_TRUE(sender->send(QStringLiteral("m"), QCborMap{{QStringLiteral("p"), QByteArray(64 * 1024, 'y')}}));
    EXPECT_FALSE(sender->send(QStringLiteral("m"), QCborMap{{QStringLiteral("p"), QByteArray(71 * 1024, 'y')}}));
    ASSERT_TRUE(got.waitFor(1));
    EXPECT_TRUE(sender->isValid());  // a frame over the cap is refused, the link stays
}

// The folder is chmod-ed by the test so that nobody may reach a public socket in it.
QString publicFolder(QTemporaryDir& dir)
{
    ::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0755);
    return dir.filePath(QStringLiteral("run"));
}

TEST(XpcChannelTest, peerPredicateSeesAChildAndARefusedPeerSendsNothing)
{
    QTemporaryDir dir;
    const QString path = publicFolder(dir) + QStringLiteral("/helper.sock");
    std::mutex mutex;
    std::optional<XpcPeer> seen;
    Signal asked;
    XpcListener::Options options;
    options.mode = XpcListener::Mode::publicFolder;
    options.limits = limits();
    options.acceptPeer = [&](const XpcPeer& peer) {
        {
            const std::lock_guard lock(mutex);
            seen = peer;
        }
        asked.add();
        return false;
    };
    qv::test::LogCapture capture;
    auto listener = XpcListener::listen(path, options);
    ASSERT_TRUE(listener) << listener.error().toStdString();
    Signal connected;
    (*listener)->setConnectionHandler([&](XpcConnection&&) { connected.add(); });
    (*listener)->resume();

    const uid_t childUid = ::geteuid() == 0 ? kNobody : ::geteuid();
    const QByteArray native = qv::FileNameCodec::encode(path);
    const QByteArray frame = frameOf(requestEnvelope(1, QStringLiteral("hello")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0
            && (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        (void)::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        ::_exit(n <= 0 ? 0 : 5);  // closed without an answer
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(asked.waitFor(1));
    {
        const std::lock_guard lock(mutex);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->pid, child);
        EXPECT_EQ(seen->uid, childUid);
    }
    EXPECT_EQ(connected.count(), 0);
}

// A refused client connecting in a loop gets one line per uid every few seconds, which then counts the rest.
TEST(XpcChannelTest, aRefusedPeerInALoopIsLoggedOncePerWindow)
{
    QTemporaryDir dir;
    const QString path = publicFolder(dir) + QStringLiteral("/helper.sock");
    std::atomic<std::chrono::steady_clock::rep> nowTicks{std::chrono::steady_clock::duration(1h).count()};
    XpcListener::Options options;
    options.mode = XpcListener::Mode::publicFolder;
    options.limits = limits();
    options.acceptPeer = [](const XpcPeer&) { return false; };
    options.now = [&nowTicks] {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(nowTicks.load()));
    };
    qv::test::LogCapture capture;
    auto listener = XpcListener::listen(path, options);
    ASSERT_TRUE(listener) << listener.error().toStdString();
    (*listener)->resume();

    const QByteArray native = qv::FileNameCodec::encode(path);
    // Returns once the listener has closed the connection, which it does after the line.
    const auto refusedOnce = [&native] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return false;
        }
        char byte = 0;
        const bool closed = ::read(fd, &byte, 1) == 0;
        ::close(fd);
        return closed;
    };
    const auto refusals = [&capture] {
        QStringList lines;
        for (const QString& line : capture.messages())
            if (line.startsWith(QStringLiteral("canal: par recusado")))
                lines.append(line);
        return lines;
    };
    const QString first = QStringLiteral("canal: par recusado (uid %1, pid %2)").arg(::geteuid()).arg(::getpid());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(refusedOnce()) << i;
    EXPECT_EQ(refusals(), QStringList{first});
    nowTicks += std::chrono::steady_clock::duration(qv::LogThrottle::window).count();
    ASSERT_TRUE(refusedOnce());
    EXPECT_EQ(refusals(), (QStringList{first, first + QStringLiteral(" (+49 iguais nos últimos 5 s)")}));
}

TEST(XpcChannelTest, listenerFolderAndSocketModes)
{
    QTemporaryDir dir;
    XpcListener::Options privateOptions;
    privateOptions.limits = limits();

    // Private: the folder made 0700, the socket 0600.
    const QString made = dir.filePath(QStringLiteral("made/s.sock"));
    {
        auto listener = XpcListener::listen(made, privateOptions);
        ASSERT_TRUE(listener) << listener.error().toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(qv::FileNameCodec::encode(dir.filePath(QStringLiteral("made"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(qv::FileNameCodec::encode(made).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A second listener on a live socket is refused.
        EXPECT_FALSE(XpcListener::listen(made, privateOptions).has_value());
    }
    EXPECT_FALSE(QFile::exists(made));  // the listener's own file goes with it

    // Private refuses a folder open to others.
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(open).constData(), 0755), 0);
    EXPECT_FALSE(XpcListener::listen(open + QStringLiteral("/s.sock"), privateOptions).has_value());

    // Public: without a predicate it does not start; with one the socket is 0666.
    XpcListener::Options publicOptions;
    publicOptions.mode = XpcListener::Mode::publicFolder;
    publicOptions.limits = limits();
    EXPECT_FALSE(XpcListener::listen(open + QStringLiteral("/p.sock"), publicOptions).has_value());
    publicOptions.acceptPeer = [](const XpcPeer&) { return true; };
    {
        auto listener = XpcListener::listen(open + QStringLiteral("/p.sock"), publicOptions);
        ASSERT_TRUE(listener) << listener.error().toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(qv::FileNameCodec::encode(QString(open + QStringLiteral("/p.sock"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);
    }
    // Public refuses a folder others may write.
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(open).constData(), 0775), 0);
    EXPECT_FALSE(XpcListener::listen(open + QStringLiteral("/p.sock"), publicOptions).has_value());

    // A stale socket file (nobody listening) is replaced; a file that is no socket is not.
    const QString stale = dir.filePath(QStringLiteral("made/stale.sock"));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = qv::FileNameCodec::encode(stale);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    EXPECT_TRUE(XpcListener::listen(stale, privateOptions).has_value());
    const QString plain = dir.filePath(QStringLiteral("made/plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(XpcListener::listen(plain, privateOptions).has_value());
    EXPECT_TRUE(QFile::exists(plain));
}

TEST(XpcChannelTest, aPrivateListenerRefusesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(folder).constData(), 0700), 0);
    ASSERT_EQ(::chown(qv::FileNameCodec::encode(folder).constData(), kNobody, kNobody), 0);
    XpcListener::Options options;
    options.limits = limits();
    const auto listener = XpcListener::listen(folder + QStringLiteral("/s.sock"), options);
    ASSERT_FALSE(listener.has_value());
    EXPECT_TRUE(listener.error().contains(QStringLiteral("de outro dono (uid 65534)")))
        << listener.error().toStdString();
}

TEST(XpcChannelTest, anInheritedListeningSocketServesLikeABoundPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inherited.sock"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = qv::FileNameCodec::encode(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    XpcListener::Options options;
    options.limits = limits();
    auto listener = XpcListener::adopt(fd, options);
    ASSERT_TRUE(listener) << listener.error().toStdString();
    std::mutex mutex;
    std::vector<XpcConnection> served;
    (*listener)->setConnectionHandler([&](XpcConnection&& connection) {
        connection.setExportedObject(echo(QStringLiteral("inherited")));
        connection.resume();
        const std::lock_guard lock(mutex);
        served.push_back(std::move(connection));
    });
    (*listener)->resume();

    auto client = XpcConnection::connectTo(path, limits(), [](const XpcPeer& peer) { return peer.uid == ::geteuid(); });
    ASSERT_TRUE(client) << client.error().toStdString();
    client->resume();
    Signal done;
    QString by;
    client->call(
        QStringLiteral("who"), QCborMap{},
        [&](XpcEnvelope&& reply) {
            by = reply.args.value(QStringLiteral("by")).toString();
            done.add();
            return true;
        },
        [](const QString&) { ADD_FAILURE(); });
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(by, QStringLiteral("inherited"));

    // The same client refuses a peer its predicate does not accept, before sending anything.
    const auto refused = XpcConnection::connectTo(path, limits(), [](const XpcPeer&) { return false; });
    EXPECT_FALSE(refused.has_value());

    // A descriptor that is no listening socket is refused.
    const auto [a, b] = socketPair();
    ::close(b);
    EXPECT_FALSE(XpcListener::adopt(a, options).has_value());
    // Its thread may still be handing over the refused client's connection; it goes before what it fills.
    listener->reset();
}

}  // namespace
}  // namespace qv::platform
