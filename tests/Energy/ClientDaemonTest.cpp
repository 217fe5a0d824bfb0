#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Common/DbusMock.h"
#include "Common/LogCapture.h"
#include "Common/PrivateBus.h"
#include "Energy/SocketPowerHelperClient.h"
#include "ManualScheduler.h"
#include "QvTestPaths.h"

namespace qv::energy {
namespace {

using namespace std::chrono_literals;
using powerhelper::HelperReason;
using powerhelper::KeepAwakeRequest;
using qv::test::DbusMock;
using Kind = PowerHelperClientEvent::Kind;

/// A folder of the daemon's user (0755, as /run/quorvelle), with the socket and a sysfs tree on mains power.
class DaemonFolder {
public:
    explicit DaemonFolder(uid_t owner = 0)
    {
        QByteArray name = QDir::tempPath().toLocal8Bit() + "/qv-energy-XXXXXX";
        if (::mkdtemp(name.data()) && ::chmod(name.constData(), 0755) == 0)
            m_root = QString::fromLocal8Bit(name);
        const QString supply = sysfs() + QStringLiteral("/class/power_supply/AC");
        QDir().mkpath(supply);
        write(supply + QStringLiteral("/type"), "Mains\n");
        write(supply + QStringLiteral("/online"), "1\n");
        QDir().mkpath(socketFolder());
        const QByteArray folder = QFile::encodeName(socketFolder());
        m_ok = !m_root.isEmpty() && ::chown(folder.constData(), owner, owner) == 0
               && ::chmod(folder.constData(), 0755) == 0;
    }
    ~DaemonFolder()
    {
        if (!m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }
    bool ok() const { return m_ok; }
    QString socketFolder() const { return m_root + QStringLiteral("/run"); }
    QString socket() const { return socketFolder() + QStringLiteral("/power-helper.sock"); }
    QString sysfs() const { return m_root + QStringLiteral("/sys"); }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QString m_root;
    bool m_ok = false;
};

/// The daemon program; its own log lines are read from standard error.
class Daemon {
public:
    ~Daemon() { stop(SIGKILL); }
    bool start(const DaemonFolder& folder, std::optional<uid_t> asUser = std::nullopt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        m_process.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--listen"), folder.socket(), QStringLiteral("--sysfs-root"), folder.sysfs()};
        if (asUser) {
            const QString id = QString::number(*asUser);
            m_process.start(QStringLiteral("setpriv"),
                            QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                        QStringLiteral("--clear-groups"), QStringLiteral(QV_POWER_HELPER_PATH)}
                                + args);
        } else {
            m_process.start(QStringLiteral(QV_POWER_HELPER_PATH), args);
        }
        return m_process.waitForStarted(10000)
               && QTest::qWaitFor([&] { return QFile::exists(folder.socket()); }, 10000);
    }
    void stop(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        m_process.waitForFinished(10000);
    }
    QStringList lines()
    {
        m_buffer += m_process.readAllStandardError();
        QStringList out;
        for (const QByteArray& line : m_buffer.split('\n')) {
            static const QByteArray prefix = "app.quorvelle.energy.helper: ";
            if (line.startsWith(prefix))
                out << QString::fromUtf8(line.mid(prefix.size()));
        }
        return out;
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

class ClientDaemonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSystemBus(&problem)) << problem.toStdString();
    }
    void SetUp() override
    {
        QString problem;
        logind = DbusMock::startTemplate(QStringLiteral("logind"), &problem);
        ASSERT_TRUE(logind) << problem.toStdString();
    }

    std::unique_ptr<SocketPowerHelperClient> makeClient(const QString& socket)
    {
        auto owned = std::make_unique<test::ManualScheduler>();
        scheduler = owned.get();
        auto client = std::make_unique<SocketPowerHelperClient>(SocketPowerHelperClient::socketConnector(socket, 0),
                                                                std::move(owned));
        QObject::connect(client.get(), &PowerHelperClienting::eventOccurred,
                         [this](const PowerHelperClientEvent& e) { events.push_back(e); });
        return client;
    }
    bool waitForEvents(size_t n)
    {
        return QTest::qWaitFor([&] { return events.size() >= n; }, 10000);
    }
    size_t count(Kind kind) const
    {
        return size_t(std::count_if(events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; }));
    }

    /// Our inhibitors in the mock's list.
    int inhibitors()
    {
        const auto answer = QDBusConnection::systemBus().call(
            QDBusMessage::createMethodCall(logind->busName(), logind->path(),
                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("ListInhibitors")),
            QDBus::Block, 10000);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return -1;
        int ours = 0;
        const auto list = answer.arguments().front().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            ours += who == QLatin1String("Quorvelle") ? 1 : 0;
        }
        list.endArray();
        return ours;
    }

    std::unique_ptr<DbusMock> logind;
    test::ManualScheduler* scheduler = nullptr;
    std::vector<PowerHelperClientEvent> events;
};

TEST_F(ClientDaemonTest, holdsLosesAndFindsTheDaemonAgain)
{
    DaemonFolder folder;
    ASSERT_TRUE(folder.ok());
    Daemon daemon;
    ASSERT_TRUE(daemon.start(folder));
    auto client = makeClient(folder.socket());
    client->hold(KeepAwakeRequest(false, 20, 60));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[0], PowerHelperClientEvent::ofVersion(1, QStringLiteral(QV_SUITE_BUILD)));
    ASSERT_EQ(events[1].kind, Kind::status);
    EXPECT_TRUE(events[1].status->engaged());
    EXPECT_EQ(events[1].status->reason(), HelperReason::of(HelperReason::Kind::onAC));
    EXPECT_EQ(inhibitors(), 1);

    qv::test::LogCapture capture;
    daemon.stop(SIGKILL);
    ASSERT_TRUE(waitForEvents(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(count(Kind::unreachable), 1u);
    EXPECT_EQ(events[2], PowerHelperClientEvent::ofUnreachable(QStringLiteral("conexão caiu")));
    EXPECT_EQ(inhibitors(), 0);

    // The killed daemon's socket stays behind; the new one's appears once it listens.
    QFile::remove(folder.socket());
    Daemon again;
    ASSERT_TRUE(again.start(folder));
    scheduler->advance(scheduler->onceDelays().back());
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events[3].kind, Kind::version);
    EXPECT_EQ(events[4].kind, Kind::status);
    EXPECT_EQ(inhibitors(), 1);

    client->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 0; }, 10000));
}

TEST_F(ClientDaemonTest, refusesADaemonOfAnotherUser)
{
    DaemonFolder folder(65534);
    ASSERT_TRUE(folder.ok());
    Daemon daemon;
    ASSERT_TRUE(daemon.start(folder, 65534));
    qv::test::LogCapture capture;
    auto client = makeClient(folder.socket());
    client->hold(KeepAwakeRequest(false, 20, 60));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, std::vector{PowerHelperClientEvent::ofUnreachable(QStringLiteral("conexão caiu"))});
    client->release();
    // The client hangs up as soon as it reads the peer's credentials, which can be before
    // the daemon has logged the accept: wait for that line before stopping it.
    const QString opened = QStringLiteral("conexão 1 aberta (pid %1)").arg(::getpid());
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.lines().contains(opened); }, 10000))
        << daemon.lines().join(u'\n').toStdString();
    daemon.stop(SIGTERM);
    // The daemon saw the connection, and no call on it.
    const QStringList lines = daemon.lines();
    EXPECT_TRUE(lines.filter(QStringLiteral("engage")).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(inhibitors(), 0);
}

/// `qvctl energy run` over its own domain and data folder, read line by line.
class ModuleRun {
public:
    ModuleRun(const QString& socket, const QTemporaryDir& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(QVCTL_PATH),
                        {QStringLiteral("energy"), QStringLiteral("run"), QStringLiteral("--socket"), socket,
                         QStringLiteral("--build"), QStringLiteral(QV_SUITE_BUILD), QStringLiteral("--admin"),
                         QStringLiteral("yes"), QStringLiteral("--consent"), QStringLiteral("yes"),
                         QStringLiteral("--lid"), QStringLiteral("closed"), QStringLiteral("--external-display"),
                         QStringLiteral("no")});
    }
    ~ModuleRun()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool send(const QByteArray& command)
    {
        m_process.write(command + '\n');
        return m_process.waitForBytesWritten(10000);
    }
    /// The first line from now on that starts with `prefix`; empty after 15 s.
    QString waitFor(const QString& prefix)
    {
        const QDeadlineTimer deadline(15000);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_seen << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
    }
    QString seen() const { return m_seen.join(u'\n'); }

private:
    QProcess m_process;
    QStringList m_seen;
};

TEST_F(ClientDaemonTest, theModuleRegistersHoldsAndLetsGoThroughTheMenu)
{
    QString problem;
    auto systemd = DbusMock::startTemplate(QStringLiteral("systemd"), &problem);
    ASSERT_TRUE(systemd) << problem.toStdString();
    ASSERT_TRUE(systemd->addMethod(QStringLiteral("org.freedesktop.systemd1.Manager"),
                                   QStringLiteral("GetUnitFileState"), QStringLiteral("s"), QStringLiteral("s"),
                                   QStringLiteral("ret = 'enabled'")));
    DaemonFolder folder;
    ASSERT_TRUE(folder.ok());
    Daemon daemon;
    ASSERT_TRUE(daemon.start(folder));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString mark = home.path() + QStringLiteral("/data/Quorvelle/power-helper.registered");

    ModuleRun run(folder.socket(), home);
    ASSERT_TRUE(run.send("start"));
    ASSERT_TRUE(run.send("choose 0"));
    EXPECT_EQ(run.waitFor(QStringLiteral("{\"helperState\"")),
              QStringLiteral("{\"helperState\":{\"state\":\"connecting\"}}"))
        << run.seen().toStdString();
    const QString held = run.waitFor(QStringLiteral("{\"helperState\""));
    EXPECT_TRUE(held.startsWith(
        QStringLiteral("{\"helperState\":{\"state\":\"helper\",\"status\":{\"engaged\":true,\"reason\":\"onAC\"")))
        << run.seen().toStdString();
    EXPECT_TRUE(QFile::exists(mark));
    EXPECT_EQ(inhibitors(), 1);
    ASSERT_TRUE(run.send("holding"));
    EXPECT_EQ(run.waitFor(QStringLiteral("true")), QStringLiteral("true")) << run.seen().toStdString();

    // The checked item turns it off: sleep stored, the lease and the mark gone.
    ASSERT_TRUE(run.send("choose 0"));
    EXPECT_EQ(run.waitFor(QStringLiteral("{\"helperState\"")),
              QStringLiteral("{\"helperState\":{\"state\":\"inactive\"}}"))
        << run.seen().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 0; }, 10000));
    EXPECT_FALSE(QFile::exists(mark));
}

}  // namespace
}  // namespace qv::energy
