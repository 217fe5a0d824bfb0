#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "ChannelFixture.h"
#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"

namespace qv::handsetprovider::test {
namespace {

const char kPeerSocketVariable[] = "QV_HANDSET_PEER_SOCKET";

// Run by the test below in a process of its own, possibly as another user: connects to the channel's socket and
// sends the agent's first message, then waits for the channel to close the connection or keep it.
TEST(AgentChannelPeerHelper, SendsTheCatalogueNotice)
{
    const QString path = qEnvironmentVariable(kPeerSocketVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "run by AgentChannelPeerTest only";
    auto connection = qv::platform::XpcConnection::connectTo(path, phonesxpc::PhonesXPCInterface::limits(),
                                                             [](const qv::platform::XpcPeer&) { return true; });
    ASSERT_TRUE(connection.has_value()) << (connection ? QString() : connection.error()).toStdString();
    connection->resume();
    ASSERT_TRUE(phonesxpc::sendCatalogChanged(*connection, QStringLiteral("S1")));
    std::printf("connected\n");
    for (int i = 0; i < 200 && connection->isValid(); ++i)
        std::this_thread::sleep_for(10ms);
    std::printf(connection->isValid() ? "kept\n" : "closed\n");
}

struct PeerRun {
    int exitCode = -1;
    QString out;
};

PeerRun runPeer(const QString& socket, bool asNobody)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPeerSocketVariable), socket);
    process.setProcessEnvironment(environment);
    QStringList args{QStringLiteral("--gtest_filter=AgentChannelPeerHelper.*")};
    if (asNobody) {
        args.prepend(QCoreApplication::applicationFilePath());
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")} +
               args;
        process.start(QStringLiteral("setpriv"), args);
    } else {
        process.start(QCoreApplication::applicationFilePath(), args);
    }
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

using AgentChannelPeerTest = ChannelFixture;

TEST_F(AgentChannelPeerTest, APeerOfAnotherUserNeverBecomesTheLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    qv::test::LogCapture capture;
    // Open the private folder to everyone so that only the peer check stands in the other user's way.
    const QString socket = socketPath();
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(QFileInfo(socket).path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(socket).constData(), 0666), 0);

    std::atomic<int> bodies = 0;
    Counter ended;
    channel->withAgent([&](const qv::SuiteError&) { ended.add(); },
                       [&](const std::shared_ptr<AgentProxy>&) {
                           ++bodies;
                           ended.add();
                       });
    const PeerRun stranger = runPeer(socket, true);
    EXPECT_EQ(stranger.exitCode, 0) << stranger.out.toStdString();
    EXPECT_TRUE(stranger.out.contains(QStringLiteral("connected\nclosed"))) << stranger.out.toStdString();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.phones.extension"))
                    .filter(QStringLiteral("agente conectado"))
                    .isEmpty());

    // The same message from this user's process makes the link.
    const PeerRun own = runPeer(socket, false);
    EXPECT_EQ(own.exitCode, 0) << own.out.toStdString();
    ASSERT_TRUE(ended.waitFor(1));
    EXPECT_EQ(bodies, 1);
}

}  // namespace
}  // namespace qv::handsetprovider::test
