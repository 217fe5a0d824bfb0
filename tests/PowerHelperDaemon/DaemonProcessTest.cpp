#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Common/DbusMock.h"
#include "Common/PowerMocks.h"
#include "Common/SystemBusTest.h"
#include "Platform/XpcConnection.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "PowerHelperDaemon/HelperDaemon.h"
#include "QvTestPaths.h"

namespace qv::powerhelper {
namespace {

using namespace std::chrono_literals;
using qv::test::DbusMock;
namespace PHI = PowerHelperInterface;
using Kind = HelperReason::Kind;

const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr auto wait = 10s;

/// Waits for `condition`, polling with a bound: the daemon works on its own clock.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds bound = 10s)
{
    const QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

/// A folder that an unprivileged user can reach, as /run/quorvelle is: the socket and a sysfs tree.
class Fixture {
public:
    Fixture()
    {
        QByteArray name = QDir::tempPath().toLocal8Bit() + "/qv-power-XXXXXX";
        if (::mkdtemp(name.data()) && ::chmod(name.constData(), 0755) == 0)
            m_dir = QString::fromLocal8Bit(name);
        setMains(true);
        setBattery(std::nullopt);
        setTemperature(40000);
    }
    ~Fixture()
    {
        if (!m_dir.isEmpty())
            QDir(m_dir).removeRecursively();
    }

    QString socket() const { return m_dir + QStringLiteral("/power-helper.sock"); }
    QString sysfs() const { return m_dir + QStringLiteral("/sys"); }

    void setMains(bool online)
    {
        write(QStringLiteral("class/power_supply/AC"), {{"type", "Mains"}, {"online", online ? "1" : "0"}});
    }
    void setBattery(std::optional<int> percent)
    {
        if (!percent) {
            QDir(sysfs() + QStringLiteral("/class/power_supply/BAT0")).removeRecursively();
            return;
        }
        const QByteArray level = QByteArray::number(*percent);
        write(QStringLiteral("class/power_supply/BAT0"),
              {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", level.constData()}});
    }
    void setTemperature(int milliCelsius)
    {
        const QByteArray t = QByteArray::number(milliCelsius);
        write(QStringLiteral("class/thermal/thermal_zone0"),
              {{"temp", t.constData()}, {"trip_point_0_type", "passive"}, {"trip_point_0_temp", "90000"}});
    }

private:
    void write(const QString& folder, std::initializer_list<std::pair<const char*, const char*>> files)
    {
        const QString path = sysfs() + u'/' + folder;
        QDir().mkpath(path);
        for (const auto& [file, value] : files) {
            QFile f(path + u'/' + QLatin1String(file));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QByteArray(value) + '\n');
        }
    }

    QString m_dir;
};

/// The daemon program, its log lines read from standard error.
class Daemon {
public:
    ~Daemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments, const QString& program = QV_POWER_HELPER_PATH)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        m_process.setProcessEnvironment(env);
        m_process.start(program, arguments);
    }
    void startHelper(const Fixture& f, QStringList extra = {})
    {
        start(QStringList{QStringLiteral("--listen"), f.socket(), QStringLiteral("--sysfs-root"), f.sysfs()} + extra);
    }

    /// The daemon's own lines ("app.quorvelle.energy.helper"), without the category.
    QStringList lines()
    {
        read();
        return m_lines;
    }
    bool waitForLine(const QString& line)
    {
        const QDeadlineTimer deadline(wait);
        while (!lines().contains(line)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return lines().contains(line);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    /// The exit status, or -1 when it did not exit normally in time.
    int waitForExit()
    {
        if (!m_process.waitForFinished(int(std::chrono::milliseconds(wait).count())))
            return -1;
        read();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

private:
    void read()
    {
        m_process.waitForReadyRead(1);
        m_buffer += m_process.readAllStandardError();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            static const QString prefix = QStringLiteral("app.quorvelle.energy.helper: ");
            if (line.startsWith(prefix))
                m_lines.append(line.mid(prefix.size()));
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

/// A client of the socket in this process; calls wait for their reply with a bound.
class Client {
public:
    static std::unique_ptr<Client> connect(const QString& socket)
    {
        auto connection = qv::platform::XpcConnection::connectTo(socket, PHI::limits(),
                                                                 [](const qv::platform::XpcPeer&) { return true; });
        if (!connection)
            return nullptr;
        auto client = std::unique_ptr<Client>(new Client(std::move(*connection)));
        return client;
    }

    std::optional<QCborMap> call(PHI::Call which, const QCborMap& args = {})
    {
        auto state = std::make_shared<Reply>();
        m_connection.call(
            PHI::selector(which), args,
            [state](qv::platform::XpcEnvelope&& reply) {
                state->set(std::move(reply.args));
                return true;
            },
            [state](const QString&) { state->set(std::nullopt); });
        return state->get();
    }
    std::optional<HelperStatus> hold(bool battery = false, qint64 floor = 20, qint64 lease = 60)
    {
        const auto reply = call(PHI::Call::hold, PHI::holdArguments(KeepAwakeRequest(battery, floor, lease)));
        return reply ? PHI::readStatusArguments(*reply) : std::nullopt;
    }
    std::optional<HelperStatus> status()
    {
        const auto reply = call(PHI::Call::status);
        return reply ? PHI::readStatusArguments(*reply) : std::nullopt;
    }
    bool waitClosed()
    {
        std::unique_lock lock(m_closed->mutex);
        return m_closed->cv.wait_for(lock, wait, [this] { return m_closed->done; });
    }

private:
    struct Reply {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::optional<QCborMap> value;
        void set(std::optional<QCborMap> v)
        {
            const std::lock_guard lock(mutex);
            done = true;
            value = std::move(v);
            cv.notify_all();
        }
        std::optional<QCborMap> get()
        {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, wait, [this] { return done; });
            return value;
        }
    };
    struct Closed {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };

    explicit Client(qv::platform::XpcConnection&& connection) : m_connection(std::move(connection))
    {
        m_connection.setInvalidationHandler([closed = m_closed] {
            const std::lock_guard lock(closed->mutex);
            closed->done = true;
            closed->cv.notify_all();
        });
        m_connection.resume();
    }

    std::shared_ptr<Closed> m_closed = std::make_shared<Closed>();
    qv::platform::XpcConnection m_connection;
};

/// A raw socket, for what no well-behaved client sends.
class RawSocket {
public:
    explicit RawSocket(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = path.toLocal8Bit();
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    bool send(const QByteArray& bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    /// True when the daemon closed its end within the bound, whatever it sent before.
    bool readUntilClosed()
    {
        timeval timeout{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char bytes[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, bytes, sizeof(bytes), 0);
            if (n <= 0)
                return n == 0;
        }
    }
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
    void shutdownBoth() { ::shutdown(m_fd, SHUT_RDWR); }
    /// True when the daemon closed its end (end of file) within the bound, with nothing read before.
    bool closedByPeer()
    {
        timeval timeout{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char byte = 0;
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }

private:
    int m_fd = -1;
};

QByteArray lengthPrefixed(const QByteArray& body)
{
    const quint32 n = quint32(body.size());
    QByteArray frame;
    for (int i = 0; i < 4; ++i)
        frame.append(char((n >> (8 * i)) & 0xff));
    return frame + body;
}

class DaemonProcessTest : public qv::test::SystemBusTest {
protected:
    static void SetUpTestSuite()
    {
        SystemBusTest::SetUpTestSuite();
        ASSERT_TRUE(QDBusConnection::systemBus().isConnected());
    }

    void SetUp() override
    {
        QString problem;
        logind = DbusMock::startTemplate(QStringLiteral("logind"), &problem);
        ASSERT_TRUE(logind) << problem.toStdString();
    }

    std::unique_ptr<DbusMock> startUPower()
    {
        QString problem;
        auto upower = DbusMock::startTemplate(QStringLiteral("upower"), &problem);
        EXPECT_TRUE(upower) << problem.toStdString();
        return upower;
    }

    /// Our inhibitors in the mock's list.
    int inhibitors() { return qv::test::ourInhibitors(*logind); }

    bool mockCall(DbusMock& mock, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args)
    {
        auto message = QDBusMessage::createMethodCall(mock.busName(), path, interface, method);
        message.setArguments(args);
        return QDBusConnection::systemBus().call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    /// Starts the daemon on the fixture's socket and waits until it answers.
    std::unique_ptr<Client> startDaemon(Daemon& daemon, const Fixture& f, QStringList extra = {})
    {
        daemon.startHelper(f, extra);
        // The socket's file is there from bind, before the daemon listens: connect until it answers.
        std::unique_ptr<Client> client;
        EXPECT_TRUE(eventually([&] {
            client = Client::connect(f.socket());
            return client != nullptr;
        }));
        return client;
    }

    static Kind kindOf(const std::optional<HelperStatus>& s) { return s ? s->reason().kind : Kind::mechanismRefused; }

    std::unique_ptr<DbusMock> logind;
};

TEST_F(DaemonProcessTest, servesLeasesAndExitsWhenIdle)
{
    Fixture f;
    Daemon daemon;
    // Ticks every 100 ms and leaves 1 s after its last client.
    auto first = startDaemon(
        daemon, f,
        {QStringLiteral("--tick-ms"), QStringLiteral("100"), QStringLiteral("--idle-ms"), QStringLiteral("1000")});
    ASSERT_TRUE(first);
    EXPECT_EQ(daemon.lines().mid(0, 2),
              (QStringList{QStringLiteral("ajudante subiu: build %1, uid 0").arg(QStringLiteral(QV_SUITE_BUILD)),
                           QStringLiteral("release motivo=subida mecanismo=pmset")}));

    const auto version = first->call(PHI::Call::version);
    ASSERT_TRUE(version);
    const auto v = PHI::readVersionArguments(*version);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->version, 1);
    EXPECT_EQ(v->build, QStringLiteral(QV_SUITE_BUILD));

    const auto held = first->hold();
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->engaged());
    EXPECT_EQ(held->reason().kind, Kind::onAC);
    EXPECT_EQ(held->mechanism(), HelperMechanism::pmset);
    EXPECT_EQ(inhibitors(), 1);

    auto second = Client::connect(f.socket());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->hold().value().engaged());
    first.reset();
    ASSERT_TRUE(daemon.waitForLine(QStringLiteral("conexão 1 encerrada")));
    EXPECT_TRUE(second->status().value().engaged());
    EXPECT_EQ(inhibitors(), 1);

    second.reset();
    EXPECT_TRUE(eventually([&] { return inhibitors() == 0; }));
    EXPECT_EQ(daemon.waitForExit(), 0);
    const QStringList lines = daemon.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("ocioso há ")));
    EXPECT_EQ(lines.last(), QStringLiteral("release motivo=saída mecanismo=pmset"));
}

TEST_F(DaemonProcessTest, terminationReleasesTheBlock)
{
    Fixture f;
    Daemon daemon;
    auto client = startDaemon(daemon, f);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->hold().value().engaged());
    EXPECT_EQ(inhibitors(), 1);
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.waitForExit(), 0);
    EXPECT_EQ(inhibitors(), 0);
    EXPECT_EQ(daemon.lines().mid(daemon.lines().size() - 2),
              (QStringList{QStringLiteral("SIGTERM: soltando e saindo"),
                           QStringLiteral("release motivo=saída mecanismo=pmset")}));
}

TEST_F(DaemonProcessTest, followsUPowerWithoutWaitingForATick)
{
    auto upower = startUPower();
    ASSERT_TRUE(upower);
    Fixture f;
    Daemon daemon;
    // No tick during the test: only UPower's signal can bring the change.
    auto client = startDaemon(daemon, f, {QStringLiteral("--tick-ms"), QStringLiteral("3600000")});
    ASSERT_TRUE(client);
    ASSERT_EQ(kindOf(client->hold(true, 40)), Kind::onAC);

    struct Step {
        int percent;
        Kind kind;
        bool engaged;
    };
    for (const Step& step : {Step{80, Kind::batteryAboveFloor, true}, Step{40, Kind::batteryAtFloor, false},
                             Step{10, Kind::batteryAtFloor, false}, Step{60, Kind::batteryAboveFloor, true}}) {
        SCOPED_TRACE(step.percent);
        f.setMains(false);
        f.setBattery(step.percent);
        ASSERT_TRUE(mockCall(*upower, upower->path(), mockInterface, QStringLiteral("EmitSignal"),
                             {QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                              QStringLiteral("sa{sv}as"),
                              QVariantList{QVariant::fromValue(QDBusVariant(QStringLiteral("org.freedesktop.UPower"))),
                                           QVariant::fromValue(QDBusVariant(QVariantMap{})),
                                           QVariant::fromValue(QDBusVariant(QStringList{}))}}));
        EXPECT_TRUE(eventually([&] { return kindOf(client->status()) == step.kind; }));
        EXPECT_EQ(client->status().value().engaged(), step.engaged);
        EXPECT_EQ(inhibitors(), step.engaged ? 1 : 0);
    }
}

TEST_F(DaemonProcessTest, theTickFindsPowerAndThermalChanges)
{
    Fixture f;
    Daemon daemon;
    auto client = startDaemon(daemon, f, {QStringLiteral("--tick-ms"), QStringLiteral("50")});
    ASSERT_TRUE(client);
    ASSERT_EQ(kindOf(client->hold(true, 20)), Kind::onAC);

    // No UPower on the bus.
    f.setMains(false);
    f.setBattery(50);
    EXPECT_TRUE(eventually([&] { return kindOf(client->status()) == Kind::batteryAboveFloor; }));
    EXPECT_EQ(inhibitors(), 1);

    f.setTemperature(95000);
    EXPECT_TRUE(eventually([&] { return kindOf(client->status()) == Kind::thermal; }));
    EXPECT_FALSE(client->status().value().engaged());
    EXPECT_EQ(inhibitors(), 0);
}

TEST_F(DaemonProcessTest, startsOnASocketPassedAsSystemdWould)
{
    Fixture f;
    Daemon daemon;
    // It hands the program a fresh environment: the test's bus and log format are passed on by name.
    daemon.start({QStringLiteral("-l"), f.socket(), QStringLiteral("-E"), QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                  QStringLiteral("-E"), QStringLiteral("QT_MESSAGE_PATTERN"), QV_POWER_HELPER_PATH,
                  QStringLiteral("--sysfs-root"), f.sysfs()},
                 QStringLiteral("systemd-socket-activate"));
    // systemd-socket-activate starts the daemon at the first connection. Its socket's file appears when it is bound,
    // a moment before it listens: a connection refused then started nothing.
    std::unique_ptr<Client> client;
    ASSERT_TRUE(eventually([&] {
        client = Client::connect(f.socket());
        return client != nullptr;
    }));
    EXPECT_TRUE(client->hold().value().engaged());
    EXPECT_TRUE(daemon.lines().contains(QStringLiteral("release motivo=subida mecanismo=pmset")));
    EXPECT_EQ(inhibitors(), 1);
}

TEST_F(DaemonProcessTest, aStartWithoutAUsableSocketFails)
{
    Fixture f;
    struct Case {
        const char* name;
        QStringList environment;
    };
    const QString self = QString::number(::getpid());
    for (const Case& c :
         {Case{"no socket at all", {}},
          Case{"another process's socket", {QStringLiteral("LISTEN_PID=1"), QStringLiteral("LISTEN_FDS=1")}},
          Case{"two sockets", {QStringLiteral("LISTEN_PID=$$"), QStringLiteral("LISTEN_FDS=2")}}}) {
        SCOPED_TRACE(c.name);
        Daemon daemon;
        // Through a shell, so that "$$" is the daemon's own pid after exec.
        QStringList exports;
        for (const QString& e : c.environment)
            exports << QStringLiteral("export %1;").arg(e);
        daemon.start({QStringLiteral("-c"), exports.join(u' ') + QStringLiteral(" exec ") + QV_POWER_HELPER_PATH
                                                + QStringLiteral(" --sysfs-root ") + f.sysfs()},
                     QStringLiteral("/bin/sh"));
        EXPECT_EQ(daemon.waitForExit(), 1);
        const QStringList lines = daemon.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("não subiu: "))) << lines.join(u'\n').toStdString();
    }
}

TEST_F(DaemonProcessTest, admitsUsersWithALocalSessionOnly)
{
    Fixture f;
    Daemon daemon;
    auto root = startDaemon(daemon, f);
    ASSERT_TRUE(root);

    struct Outcome {
        QStringList lines;
        qint64 pid = 0;
    };
    // Holds until it has its two answers or the daemon has closed the connection.
    const auto holdAsNobody = [&] {
        QProcess client;
        client.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                 QStringLiteral("--clear-groups"), QVCTL_PATH, QStringLiteral("power"),
                                                 QStringLiteral("hold"), QStringLiteral("--socket"), f.socket()});
        Outcome outcome;
        if (!client.waitForStarted(10000))
            return outcome;
        outcome.pid = client.processId();
        QByteArray output;
        const QDeadlineTimer deadline(wait);
        while (output.count('\n') < 2 && !output.contains("closed") && !deadline.hasExpired()
               && client.state() == QProcess::Running) {
            client.waitForReadyRead(100);
            output += client.readAllStandardOutput();
        }
        client.closeWriteChannel();
        client.waitForFinished(10000);
        output += client.readAllStandardOutput();
        outcome.lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        return outcome;
    };
    const QStringList closed{QStringLiteral("{\"closed\":\"closed by the daemon\"}")};
    const auto refusal = [](qint64 pid) { return QStringLiteral("conexão recusada (uid 65534, pid %1)").arg(pid); };

    const Outcome alone = holdAsNobody();
    EXPECT_EQ(alone.lines, closed);
    EXPECT_TRUE(daemon.waitForLine(refusal(alone.pid)));
    EXPECT_EQ(inhibitors(), 0);

    ASSERT_TRUE(mockCall(*logind, logind->path(), mockInterface, QStringLiteral("AddSession"),
                         {QStringLiteral("c1"), QStringLiteral("seat0"), 65534u, QStringLiteral("nobody"), true}));
    const Outcome local = holdAsNobody();
    ASSERT_EQ(local.lines.size(), 2) << local.lines.join(u'\n').toStdString();
    EXPECT_TRUE(local.lines[0].startsWith(QStringLiteral("{\"version\":1,")));
    EXPECT_TRUE(local.lines[1].startsWith(QStringLiteral("{\"engaged\":true,\"reason\":\"onAC\"")));
    EXPECT_TRUE(daemon.waitForLine(QStringLiteral("conexão 2 aberta (pid %1)").arg(local.pid)));

    ASSERT_TRUE(mockCall(*logind, QStringLiteral("/org/freedesktop/login1/session/c1"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                         {QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Remote"),
                          QVariant::fromValue(QDBusVariant(true))}));
    const Outcome remote = holdAsNobody();
    EXPECT_EQ(remote.lines, closed);
    // Refused again within seconds of the first refusal of this uid: its line is held back and counted in the next.
    EXPECT_TRUE(daemon.lines().filter(refusal(remote.pid)).isEmpty());
    EXPECT_TRUE(daemon.lines().filter(QStringLiteral("conexão 3 aberta")).isEmpty());
}

TEST_F(DaemonProcessTest, badInputClosesOnlyItsOwnConnection)
{
    Fixture f;
    Daemon daemon;
    auto keeper = startDaemon(daemon, f);
    ASSERT_TRUE(keeper);
    ASSERT_TRUE(keeper->hold().value().engaged());

    QCborMap unknown;
    unknown.insert(QStringLiteral("id"), 1);
    unknown.insert(QStringLiteral("op"), QStringLiteral("sleepNow"));
    unknown.insert(QStringLiteral("args"), QCborMap());
    struct Case {
        const char* name;
        QByteArray bytes;
        bool halfClose;
    };
    const std::vector<Case> cases{
        {"length over the cap", QByteArray::fromHex("00000100"), false},
        {"garbage", lengthPrefixed(QByteArray::fromHex("ffffffff")), false},
        {"unknown call", lengthPrefixed(unknown.toCborValue().toCbor()), false},
        {"half-sent frame", lengthPrefixed(QByteArray(64, 'a')).left(20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each one holds first, so that its lease must go with it.
        auto bad = Client::connect(f.socket());
        ASSERT_TRUE(bad);
        ASSERT_TRUE(bad->hold().value().engaged());
        bad.reset();
        RawSocket raw(f.socket());
        ASSERT_TRUE(raw.isOpen());
        ASSERT_TRUE(raw.send(c.bytes));
        if (c.halfClose)
            raw.shutdownWrite();
        EXPECT_TRUE(raw.closedByPeer());
        EXPECT_TRUE(keeper->status().value().engaged());
        EXPECT_EQ(inhibitors(), 1);
    }

    // Connections past the cap are closed at once; the daemon still answers.
    std::vector<std::unique_ptr<RawSocket>> crowd;
    for (int i = 0; i < 70; ++i)
        crowd.push_back(std::make_unique<RawSocket>(f.socket()));
    EXPECT_TRUE(crowd.back()->closedByPeer());
    crowd.clear();
    EXPECT_TRUE(eventually([&] { return keeper->status().has_value(); }));

    // A client that asks without ever reading is dropped, and nobody waits for it.
    const qsizetype openedBefore = daemon.lines().filter(QStringLiteral(" aberta (pid ")).size();
    RawSocket greedy(f.socket());
    QCborMap ask;
    ask.insert(QStringLiteral("op"), QStringLiteral("statusWithReply:"));
    ask.insert(QStringLiteral("args"), QCborMap());
    QByteArray burst;
    for (int i = 1; i <= 20000; ++i) {
        ask.insert(QStringLiteral("id"), i);
        burst += lengthPrefixed(ask.toCborValue().toCbor());
    }
    ASSERT_TRUE(daemon.waitForLine(QStringLiteral("conexão 1 aberta (pid %1)").arg(::getpid())));
    std::thread sender([&greedy, &burst] { greedy.send(burst); });
    ASSERT_TRUE(
        eventually([&] { return daemon.lines().filter(QStringLiteral(" aberta (pid ")).size() > openedBefore; }));
    const QString greedyOpened = daemon.lines().filter(QStringLiteral(" aberta (pid ")).last();
    const QString greedyId = greedyOpened.section(u' ', 1, 1);
    EXPECT_TRUE(daemon.waitForLine(QStringLiteral("conexão %1 encerrada").arg(greedyId)));
    EXPECT_TRUE(keeper->status().value().engaged());
    greedy.shutdownBoth();
    sender.join();
}

// Every slot one user can take, silent or three bytes short of a frame, leaves another user served; and the
// silent ones are closed at their first-frame deadline, each with a line, as is one silent after a whole frame.
TEST_F(DaemonProcessTest, oneUserHoldingSlotsLocksNobodyOut)
{
    ASSERT_TRUE(mockCall(*logind, logind->path(), mockInterface, QStringLiteral("AddSession"),
                         {QStringLiteral("c1"), QStringLiteral("seat0"), 65534u, QStringLiteral("nobody"), true}));
    QCborMap ask;
    ask.insert(QStringLiteral("id"), 1);
    ask.insert(QStringLiteral("op"), QStringLiteral("statusWithReply:"));
    ask.insert(QStringLiteral("args"), QCborMap());
    const QByteArray shortFrame = lengthPrefixed(ask.toCborValue().toCbor()).chopped(3);
    const auto takeSlots = [&](const QString& socket) {
        std::vector<std::unique_ptr<RawSocket>> crowd;
        for (int i = 0; i < 70; ++i) {
            crowd.push_back(std::make_unique<RawSocket>(socket));
            if (i % 2)
                crowd.back()->send(shortFrame);
        }
        return crowd;
    };
    const auto holdAsNobody = [](const QString& socket) {
        QProcess client;
        client.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                 QStringLiteral("--clear-groups"), QVCTL_PATH, QStringLiteral("power"),
                                                 QStringLiteral("hold"), QStringLiteral("--socket"), socket});
        QByteArray output;
        const QDeadlineTimer deadline(wait);
        while (output.count('\n') < 2 && !output.contains("closed") && !deadline.hasExpired()
               && client.state() != QProcess::NotRunning) {
            client.waitForReadyRead(100);
            output += client.readAllStandardOutput();
        }
        client.closeWriteChannel();
        client.waitForFinished(10000);
        output += client.readAllStandardOutput();
        return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    };

    {
        SCOPED_TRACE("the share of one uid");
        Fixture f;
        Daemon daemon;
        auto root = startDaemon(daemon, f);
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->status());
        auto crowd = takeSlots(f.socket());
        // A refused one that sent nothing (one with bytes unread is reset, not closed).
        EXPECT_TRUE(crowd[crowd.size() - 2]->closedByPeer());
        const QStringList served = holdAsNobody(f.socket());
        ASSERT_EQ(served.size(), 2) << served.join(u'\n').toStdString();
        EXPECT_TRUE(served[1].startsWith(QStringLiteral("{\"engaged\":true,"))) << served[1].toStdString();
        EXPECT_FALSE(daemon.lines().filter(QStringLiteral("conexões deste uid, o limite por uid")).isEmpty());
    }
    {
        SCOPED_TRACE("the first-frame deadline");
        Fixture f;
        Daemon daemon;
        auto root = startDaemon(daemon, f,
                                {QStringLiteral("--tick-ms"), QStringLiteral("50"), QStringLiteral("--first-frame-ms"),
                                 QStringLiteral("2000")});
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->status());
        auto crowd = takeSlots(f.socket());
        crowd.resize(HelperDaemon::connectionsPerUid - 1);
        for (const auto& socket : crowd)
            EXPECT_TRUE(socket->closedByPeer());
        EXPECT_TRUE(eventually([&] {
            return daemon.lines().filter(QStringLiteral(": nenhum quadro completo em 2000 ms (uid 0, pid ")).size()
                   == HelperDaemon::connectionsPerUid - 1;
        }));
        // One whole frame, then silence: the same deadline again, from its answer.
        EXPECT_TRUE(root->waitClosed());
        EXPECT_TRUE(eventually([&] {
            return !daemon.lines()
                        .filter(
                            QStringLiteral(": nenhum quadro em 2000 ms desde o último (uid 0, pid %1)").arg(::getpid()))
                        .isEmpty();
        })) << daemon.lines().join(u'\n').toStdString();
        const QStringList served = holdAsNobody(f.socket());
        ASSERT_EQ(served.size(), 2) << served.join(u'\n').toStdString();
    }
}

// A frame begun after a whole one and left three bytes short is closed at the frame deadline, with a line; a client
// quiet between frames stays.
TEST_F(DaemonProcessTest, aStalledLaterFrameIsClosedAtTheFrameDeadline)
{
    Fixture f;
    Daemon daemon;
    auto root = startDaemon(
        daemon, f,
        {QStringLiteral("--tick-ms"), QStringLiteral("50"), QStringLiteral("--frame-ms"), QStringLiteral("500")});
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->status());
    QCborMap ask;
    ask.insert(QStringLiteral("id"), 1);
    ask.insert(QStringLiteral("op"), QStringLiteral("statusWithReply:"));
    ask.insert(QStringLiteral("args"), QCborMap());
    const QByteArray whole = lengthPrefixed(ask.toCborValue().toCbor());
    ask.insert(QStringLiteral("id"), 2);
    RawSocket staller(f.socket());
    ASSERT_TRUE(staller.isOpen());
    ASSERT_TRUE(staller.send(whole + lengthPrefixed(ask.toCborValue().toCbor()).chopped(3)));
    EXPECT_TRUE(staller.readUntilClosed());
    EXPECT_TRUE(eventually([&] {
        return !daemon.lines()
                    .filter(
                        QStringLiteral(": quadro começado e não terminado em 500 ms (uid 0, pid %1)").arg(::getpid()))
                    .isEmpty();
    })) << daemon.lines().join(u'\n').toStdString();
    EXPECT_TRUE(root->status()) << "quiet between frames is no stall";
}

}  // namespace
}  // namespace qv::powerhelper
