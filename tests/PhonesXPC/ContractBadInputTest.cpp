#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QCborArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "Common/LogCapture.h"
#include "PhonesXPC/ContractFixture.h"
#include "Platform/FileNameCodec.h"

namespace qv::phonesxpc {
namespace {

namespace PXI = PhonesXPCInterface;
using qv::platform::XpcConnection;
using qv::platform::XpcEnvelope;
using test::ContractSignal;
using test::kContractDomain;

constexpr uid_t kContractNobody = 65534;

QByteArray badFrame(XpcEnvelope::Kind kind, qint64 id, const QString& op, const QCborMap& args, int fds = 0)
{
    QCborMap map;
    if (kind == XpcEnvelope::Kind::request)
        map.insert(QStringLiteral("id"), id);
    if (kind == XpcEnvelope::Kind::reply)
        map.insert(QStringLiteral("re"), id);
    if (kind != XpcEnvelope::Kind::reply)
        map.insert(QStringLiteral("op"), op);
    map.insert(QStringLiteral("args"), args);
    if (fds > 0)
        map.insert(QStringLiteral("fds"), fds);
    const QByteArray cbor = map.toCborValue().toCbor();
    QByteArray frame(4, Qt::Uninitialized);
    qToLittleEndian(quint32(cbor.size()), frame.data());
    return frame + cbor;
}

QByteArray badLength(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(length, bytes.data());
    return bytes;
}

/// Sends bytes with descriptors in one message, closing the sender's own copies.
bool badSend(int socket, const QByteArray& bytes, int descriptors)
{
    std::vector<int> fds;
    for (int i = 0; i < descriptors; ++i)
        fds.push_back(::memfd_create("bad-input", MFD_CLOEXEC));
    iovec iov{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control(CMSG_SPACE(sizeof(int) * std::max<size_t>(1, fds.size())), 0);
    if (!fds.empty()) {
        msg.msg_control = control.data();
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    const bool sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL) == bytes.size();
    for (const int fd : fds)
        ::close(fd);
    return sent;
}

int badConnectRaw(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = qv::FileNameCodec::encode(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Reads the next envelope a raw end receives; none at the end of the stream.
std::optional<XpcEnvelope> badReadEnvelope(int fd)
{
    qv::platform::XpcFrameReader reader(PXI::limits());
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

// Called once the other end has ended: frames it sent before (a second call's request) are passed over.
bool badReadsEndOfStream(int fd)
{
    char buffer[4096];
    for (int reads = 0; reads < 1024; ++reads) {
        if (::read(fd, buffer, sizeof(buffer)) <= 0)
            return true;
    }
    return false;
}

/// The agent's listener; each accepted connection serves the fake agent.
struct BadInputAgent {
    std::shared_ptr<test::ContractFakeAgent> agent = std::make_shared<test::ContractFakeAgent>();
    std::unique_ptr<qv::platform::XpcListener> listener;
    std::mutex mutex;
    std::vector<std::unique_ptr<XpcConnection>> connections;
    ContractSignal accepted;
    ContractSignal ended;

    bool listen(const QString& path)
    {
        auto listening = PXI::listen(path, PXI::agentLimits());
        if (!listening)
            return false;
        listener = std::move(*listening);
        listener->setConnectionHandler([this](XpcConnection&& connection) {
            auto owned = std::make_unique<XpcConnection>(std::move(connection));
            owned->setExportedObject(exportPhonesAgent(agent));
            owned->setInvalidationHandler([this] { ended.add(); });
            owned->resume();
            {
                const std::lock_guard lock(mutex);
                connections.push_back(std::move(owned));
            }
            accepted.add();
        });
        listener->resume();
        return true;
    }
    void dropConnections()
    {
        std::vector<std::unique_ptr<XpcConnection>> gone;
        {
            const std::lock_guard lock(mutex);
            gone.swap(connections);
        }
    }
    ~BadInputAgent()
    {
        listener.reset();
        dropConnections();
    }
};

// Each bad message to the agent closes only its own connection with one log line, leaves no descriptor behind, and
// the listener goes on accepting.
TEST(PhonesContractBadInputTest, badRequestsCloseTheirConnectionAndTheListenerGoesOn)
{
    QTemporaryDir dir;
    BadInputAgent agent;
    const QString path = dir.filePath(QStringLiteral("phones/agent.sock"));
    ASSERT_TRUE(agent.listen(path));
    using Kind = XpcEnvelope::Kind;
    const QCborMap domainItem{{QStringLiteral("domain"), kContractDomain},
                              {QStringLiteral("item"), QStringLiteral("o1")}};
    const QString item = PXI::selector(PXI::Op::item);
    const QString download = PXI::selector(PXI::Op::download);
    const struct {
        const char* name;
        QByteArray bytes;
        int descriptors;
    } cases[] = {
        {"an unknown operation", badFrame(Kind::request, 1, QStringLiteral("formatWithDomain:reply:"), domainItem), 0},
        {"an argument of the wrong type",
         badFrame(Kind::request, 1, item, {{QStringLiteral("domain"), kContractDomain}, {QStringLiteral("item"), 12}}),
         0},
        {"a missing argument", badFrame(Kind::request, 1, item, {{QStringLiteral("domain"), kContractDomain}}), 0},
        {"a download without its file handle", badFrame(Kind::request, 1, download, domainItem), 0},
        {"a file handle where none is taken", badFrame(Kind::request, 1, item, domainItem, 1), 1},
        {"a second descriptor", badFrame(Kind::request, 1, download, domainItem, 2), 2},
        {"a one-way operation sent as a call",
         badFrame(Kind::request, 1, PXI::selector(PXI::Op::cancelThumbnails),
                  {{QStringLiteral("request"), QStringLiteral("r")}}),
         0},
        {"a call sent one way", badFrame(Kind::message, 0, item, domainItem), 0},
        {"the extension's notice sent to the agent",
         badFrame(Kind::message, 0, PXI::selector(PXI::Op::catalogChanged),
                  {{QStringLiteral("domain"), kContractDomain}}),
         0},
        {"a pixel size past its bound",
         badFrame(Kind::request, 1, PXI::selector(PXI::Op::thumbnail),
                  {{QStringLiteral("domain"), kContractDomain},
                   {QStringLiteral("item"), QStringLiteral("o1")},
                   {QStringLiteral("maxPixelSize"), std::numeric_limits<qint64>::max()},
                   {QStringLiteral("request"), QStringLiteral("r")}}),
         0},
        {"a frame over the 64 MiB cap", badLength(64 * 1024 * 1024 + 1), 0},
        // A request needs no more than a few kilobytes: a 60 MB one is refused by its length, before it is read.
        {"a request frame past any request", badLength(PXI::maxRequestFrame + 1), 0},
        {"an item identifier past any identifier",
         badFrame(Kind::request, 1, item,
                  {{QStringLiteral("domain"), kContractDomain},
                   {QStringLiteral("item"), QString(PXI::maxItemLength + 1, u'o')}}),
         0},
        {"a domain past any serial",
         badFrame(Kind::request, 1, item,
                  {{QStringLiteral("domain"), QString(PXI::maxDomainLength + 1, u'S')},
                   {QStringLiteral("item"), QStringLiteral("o1")}}),
         0},
        {"a new name past any name",
         badFrame(Kind::request, 1, PXI::selector(PXI::Op::rename),
                  {{QStringLiteral("domain"), kContractDomain},
                   {QStringLiteral("item"), QStringLiteral("o1")},
                   {QStringLiteral("to"), QString(PXI::maxNameLength + 1, u'ç')}}),
         0},
        {"a thumbnail request past any request",
         badFrame(Kind::request, 1, PXI::selector(PXI::Op::thumbnail),
                  {{QStringLiteral("domain"), kContractDomain},
                   {QStringLiteral("item"), QStringLiteral("o1")},
                   {QStringLiteral("maxPixelSize"), 64},
                   {QStringLiteral("request"), QString(PXI::maxRequestLength + 1, u'R')}}),
         0},
    };
    int endedSoFar = 0;
    for (const auto& c : cases) {
        const int before = test::contractOpenDescriptors();
        {
            qv::test::LogCapture capture;
            const int raw = badConnectRaw(path);
            ASSERT_GE(raw, 0) << c.name;
            ASSERT_TRUE(badSend(raw, c.bytes, c.descriptors)) << c.name;
            ASSERT_TRUE(agent.ended.waitFor(++endedSoFar)) << c.name;
            EXPECT_TRUE(badReadsEndOfStream(raw)) << c.name;
            ::close(raw);
            const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.platform"));
            ASSERT_EQ(lines.size(), 1) << c.name << ": " << lines.join(u'|').toStdString();
            EXPECT_TRUE(lines.front().contains(QStringLiteral("conexão encerrada"))) << lines.front().toStdString();
        }
        agent.dropConnections();
        EXPECT_EQ(test::contractOpenDescriptors(), before) << c.name;
    }

    // A sound peer is still served.
    auto good = PXI::connect(path);
    ASSERT_TRUE(good) << good.error().toStdString();
    good->resume();
    PhonesAgentProxy proxy(*good);
    ContractSignal done;
    std::optional<RecordAnswer> answer;
    proxy.item(
        kContractDomain, QStringLiteral("o4"),
        [&](RecordAnswer a) {
            answer = std::move(a);
            done.add();
        },
        [&](const QString&) { done.add(); });
    ASSERT_TRUE(done.waitFor(1));
    ASSERT_TRUE(answer && answer->item);
    EXPECT_EQ(answer->item->id(), QStringLiteral("o4"));
}

// Bad input to the extension's end fails every call it has waiting, each once, the one whose reply was bad included.
TEST(PhonesContractBadInputTest, badRepliesAndNoticesFailThePendingCallsOnce)
{
    using Kind = XpcEnvelope::Kind;
    const QCborMap brokenRecord{{QStringLiteral("item"), QCborMap{{QStringLiteral("id"), QStringLiteral("o1")},
                                                                  {QStringLiteral("parentID"), QStringLiteral("o0")}}}};
    const QCborMap goodRecord{
        {QStringLiteral("item"),
         test::contractRecord(QStringLiteral("o1"), QStringLiteral("o0"), QStringLiteral("n")).toCbor()}};
    const struct {
        const char* name;
        // Built from the id of the first pending call.
        std::function<QByteArray(qint64)> bytes;
        int descriptors;
    } cases[] = {
        {"a record that breaks its schema", [&](qint64 id) { return badFrame(Kind::reply, id, {}, brokenRecord); }, 0},
        {"a list where a record belongs",
         [&](qint64 id) {
             return badFrame(Kind::reply, id, {},
                             {{QStringLiteral("items"), QCborArray{goodRecord.value(QStringLiteral("item"))}}});
         },
         0},
        {"a reply with a descriptor", [&](qint64 id) { return badFrame(Kind::reply, id, {}, goodRecord, 1); }, 1},
        {"a notice with a domain of the wrong type",
         [&](qint64) {
             return badFrame(Kind::message, 0, PXI::selector(PXI::Op::catalogChanged), {{QStringLiteral("domain"), 5}});
         },
         0},
        {"a call to the extension",
         [&](qint64) {
             return badFrame(Kind::request, 1, PXI::selector(PXI::Op::catalogChanged),
                             {{QStringLiteral("domain"), kContractDomain}});
         },
         0},
        {"a frame over the 64 MiB cap", [&](qint64) { return badLength(64 * 1024 * 1024 + 1); }, 0},
    };
    for (const auto& c : cases) {
        const int before = test::contractOpenDescriptors();
        {
            qv::test::LogCapture capture;
            int fds[2] = {-1, -1};
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            auto extension = XpcConnection::adopt(fds[1], PXI::limits());
            ASSERT_TRUE(extension);
            auto provider = std::make_shared<test::ContractFakeExtension>();
            extension->setExportedObject(exportHandsetProvider(provider));
            ContractSignal ended;
            extension->setInvalidationHandler([&] { ended.add(); });
            extension->resume();
            PhonesAgentProxy proxy(*extension);
            std::atomic_int replies = 0;
            std::atomic_int errors = 0;
            for (int i = 0; i < 2; ++i)
                proxy.item(
                    kContractDomain, QStringLiteral("o1"), [&](RecordAnswer) { ++replies; },
                    [&](const QString&) { ++errors; });
            const auto first = badReadEnvelope(fds[0]);
            ASSERT_TRUE(first.has_value()) << c.name;
            ASSERT_TRUE(badSend(fds[0], c.bytes(first->id), c.descriptors)) << c.name;
            ASSERT_TRUE(ended.waitFor(1)) << c.name;
            EXPECT_EQ(errors.load(), 2) << c.name;
            EXPECT_EQ(replies.load(), 0) << c.name;
            EXPECT_EQ(provider->notices.count(), 0) << c.name;
            const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.platform"));
            EXPECT_EQ(lines.size(), 1) << c.name << ": " << lines.join(u'|').toStdString();
            EXPECT_TRUE(badReadsEndOfStream(fds[0])) << c.name;
            ::close(fds[0]);
        }
        EXPECT_EQ(test::contractOpenDescriptors(), before) << c.name;
    }
}

// A peer of another uid that can reach the socket is closed before any of its frames is read; so is a listener
// run by another uid, for a connecting end.
TEST(PhonesContractBadInputTest, aPeerOfAnotherUidIsRefusedAtBothEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    QTemporaryDir dir;
    BadInputAgent agent;
    const QString folder = dir.filePath(QStringLiteral("phones"));
    const QString path = folder + QStringLiteral("/agent.sock");
    qv::test::LogCapture capture;
    ASSERT_TRUE(agent.listen(path));
    // Opened up for this test only, so that the other user can reach the socket.
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folder).constData(), 0711), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path).constData(), 0666), 0);
    const QByteArray frame =
        badFrame(XpcEnvelope::Kind::request, 1, PXI::selector(PXI::Op::item),
                 {{QStringLiteral("domain"), kContractDomain}, {QStringLiteral("item"), QStringLiteral("o1")}});
    const QByteArray native = qv::FileNameCodec::encode(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(kContractNobody, kContractNobody, kContractNobody) != 0
            || ::setresuid(kContractNobody, kContractNobody, kContractNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        (void)::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        // An admitted peer would get its answer; a refused one reads the end of the stream.
        char byte = 0;
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(agent.accepted.count(), 0);
    EXPECT_EQ(agent.agent->held.count(), 0);

    // The connecting end refuses a listener of another user.
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(theirs).constData(), 0700), 0);
    ASSERT_EQ(::chown(qv::FileNameCodec::encode(theirs).constData(), kContractNobody, kContractNobody), 0);
    const QString theirPath = theirs + QStringLiteral("/agent.sock");
    const QByteArray theirNative = qv::FileNameCodec::encode(theirPath);
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t listenerChild = ::fork();
    ASSERT_GE(listenerChild, 0);
    if (listenerChild == 0) {
        if (::setresgid(kContractNobody, kContractNobody, kContractNobody) != 0
            || ::setresuid(kContractNobody, kContractNobody, kContractNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, theirNative.constData(), size_t(theirNative.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        (void)::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const auto refused = PXI::connect(theirPath);
    ::kill(listenerChild, SIGKILL);
    ASSERT_EQ(::waitpid(listenerChild, &status, 0), listenerChild);
    EXPECT_FALSE(refused.has_value());

    // And the listener still serves this user.
    auto good = PXI::connect(path);
    ASSERT_TRUE(good) << good.error().toStdString();
    ASSERT_TRUE(agent.accepted.waitFor(1));
}

TEST(PhonesContractBadInputTest, listeningNeedsAPrivateFolderOfThisUser)
{
    QTemporaryDir dir;
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(open).constData(), 0755), 0);
    EXPECT_FALSE(PXI::listen(open + QStringLiteral("/agent.sock")).has_value());
    const QString made = dir.filePath(QStringLiteral("made"));
    {
        auto listener = PXI::listen(made + QStringLiteral("/agent.sock"));
        ASSERT_TRUE(listener) << listener.error().toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(qv::FileNameCodec::encode(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(qv::FileNameCodec::encode(QString(made + QStringLiteral("/agent.sock"))).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    if (::geteuid() != 0)
        return;  // only root can give a folder to another user
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_EQ(::mkdir(qv::FileNameCodec::encode(theirs).constData(), 0700), 0);
    ASSERT_EQ(::chown(qv::FileNameCodec::encode(theirs).constData(), kContractNobody, kContractNobody), 0);
    EXPECT_FALSE(PXI::listen(theirs + QStringLiteral("/agent.sock")).has_value());
}

}  // namespace
}  // namespace qv::phonesxpc
