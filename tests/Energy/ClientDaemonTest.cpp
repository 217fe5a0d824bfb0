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
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Common/DbusMock.h"
#include "Common/LogCapture.h"
#include "Common/PowerMocks.h"
#include "Common/SystemBusTest.h"
#include "DaemonFixture.h"
#include "Energy/EnergyModule.h"
#include "Energy/EnergySettings.h"
#include "Energy/SocketPowerHelperClient.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "ManualScheduler.h"
#include "QvTestPaths.h"

namespace qv::energy {
namespace {

using namespace std::chrono_literals;
using powerhelper::HelperReason;
using powerhelper::KeepAwakeRequest;
using qv::test::DbusMock;
using test::Daemon;
using test::DaemonFolder;
using EventKind = PowerHelperClientEvent::Kind;

class ClientDaemonTest : public qv::test::SystemBusTest {
protected:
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
    size_t count(EventKind kind) const
    {
        return size_t(std::count_if(events.begin(), events.end(), [kind](const auto& e) { return e.kind == kind; }));
    }

    /// Our inhibitors in the mock's list.
    int inhibitors() { return qv::test::ourInhibitors(*logind); }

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
    ASSERT_EQ(events[1].kind, EventKind::status);
    EXPECT_TRUE(events[1].status->engaged());
    EXPECT_EQ(events[1].status->reason(), HelperReason::of(HelperReason::Kind::onAC));
    EXPECT_EQ(inhibitors(), 1);

    qv::test::LogCapture capture;
    daemon.stop(SIGKILL);
    ASSERT_TRUE(waitForEvents(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(count(EventKind::unreachable), 1u);
    EXPECT_EQ(events[2], PowerHelperClientEvent::ofUnreachable(QStringLiteral("conexão caiu")));
    EXPECT_EQ(inhibitors(), 0);

    // The killed daemon's socket stays behind; the new one's appears once it listens.
    QFile::remove(folder.socket());
    Daemon again;
    ASSERT_TRUE(again.start(folder));
    scheduler->advance(scheduler->onceDelays().back());
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events[3].kind, EventKind::version);
    EXPECT_EQ(events[4].kind, EventKind::status);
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

/// The options of `qvctl energy run` after "--socket PATH": the suite's build, an administrator who consents, the
/// lid closed and no external display, each replaceable.
QStringList runOptions(const QMap<QString, QString>& changes = {})
{
    QMap<QString, QString> options{{QStringLiteral("--build"), QStringLiteral(QV_SUITE_BUILD)},
                                   {QStringLiteral("--admin"), QStringLiteral("yes")},
                                   {QStringLiteral("--consent"), QStringLiteral("yes")},
                                   {QStringLiteral("--lid"), QStringLiteral("closed")},
                                   {QStringLiteral("--external-display"), QStringLiteral("no")}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isEmpty())
            options.remove(it.key());
        else
            options.insert(it.key(), it.value());
    }
    QStringList list;
    for (auto it = options.begin(); it != options.end(); ++it)
        list << it.key() << it.value();
    return list;
}

/// The process environment of a run over its own domain and data folder.
QProcessEnvironment runEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

/// `qvctl energy run` over its own domain and data folder, read line by line.
class ModuleRun {
public:
    ModuleRun(const QString& socket, const QTemporaryDir& home, const QStringList& options = runOptions())
    {
        m_process.setProcessEnvironment(runEnvironment(home));
        m_process.start(QVCTL_PATH,
                        QStringList{QStringLiteral("energy"), QStringLiteral("run"), QStringLiteral("--socket"), socket}
                            + options);
    }
    qint64 pid() const { return m_process.processId(); }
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
                // While systemd's first answer is awaited the module says so; a command sent meanwhile may show it.
                if (line.startsWith(prefix) && line != QLatin1String(R"({"helperState":{"state":"checking"}})"))
                    return line;
            }
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
    }
    QString seen() const { return m_seen.join(u'\n'); }
    /// The next "true" or "false" line.
    QString waitForAnswer()
    {
        for (;;) {
            const QString line = waitFor(QString());
            if (line.isEmpty() || line == QLatin1String("true") || line == QLatin1String("false"))
                return line;
        }
    }
    /// Every line read so far that starts with `prefix`.
    QStringList seenStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : m_seen) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }
    /// Sends a command whose answer ends in a known line and reads up to it, so that every earlier line is seen.
    bool menu(QStringList* items)
    {
        if (!send("menu"))
            return false;
        const QString first = waitFor(QStringLiteral("{\"title\""));
        const QString second = waitFor(QStringLiteral("{\"title\""));
        *items = {first, second};
        return !second.isEmpty();
    }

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

/// A program's standard output, trimmed; empty when it did not finish within 10 s.
QString runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString prefs(const QTemporaryDir& home, const QStringList& args)
{
    return runTool(QVCTL_PATH, QStringList{QStringLiteral("prefs")} + args, runEnvironment(home));
}

/// The module over the daemon, with a mocked systemd whose socket unit starts in `unitState`; allowing the
/// service enables it.
class ModuleDaemonTest : public ClientDaemonTest {
protected:
    void startSystemd(const QString& unitState)
    {
        QString problem;
        systemd = qv::test::startSystemdWithUnit(SystemdPowerHelperRegistrar::unitName(), unitState, &problem);
        ASSERT_TRUE(systemd) << problem.toStdString();
    }
    /// Systemd with the socket unit in `unitState`, and `daemon` serving `folder`.
    void startServing(const QString& unitState, const DaemonFolder& folder, Daemon& daemon)
    {
        startSystemd(unitState);
        ASSERT_TRUE(folder.ok());
        ASSERT_TRUE(daemon.start(folder));
    }
    QString markIn(const QTemporaryDir& home) const
    {
        return home.path() + QStringLiteral("/data/Quorvelle/power-helper.registered");
    }

    std::unique_ptr<DbusMock> systemd;
};

const QString stateLine = QStringLiteral("{\"helperState\"");
const QString heldOnAC =
    QStringLiteral("{\"helperState\":{\"state\":\"helper\",\"status\":{\"engaged\":true,\"reason\":\"onAC\"");

TEST_F(ModuleDaemonTest, theModuleWaitsForALostDaemonAndHoldsAgainWhenItIsBack)
{
    DaemonFolder folder;
    auto daemon = std::make_unique<Daemon>();
    ASSERT_NO_FATAL_FAILURE(startServing(QStringLiteral("enabled"), folder, *daemon));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ModuleRun run(folder.socket(), home);
    ASSERT_TRUE(run.send("start"));
    ASSERT_TRUE(run.send("choose 0"));
    ASSERT_EQ(run.waitFor(stateLine), QStringLiteral("{\"helperState\":{\"state\":\"connecting\"}}"))
        << run.seen().toStdString();
    ASSERT_TRUE(run.waitFor(stateLine).startsWith(heldOnAC)) << run.seen().toStdString();

    daemon->stop(SIGKILL);
    EXPECT_EQ(run.waitFor(stateLine), QStringLiteral("{\"helperState\":{\"state\":\"unreachable\"}}"))
        << run.seen().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 0; }, 10000));

    // The killed daemon's socket stays behind; the client's back-off finds the new one without a command.
    QFile::remove(folder.socket());
    daemon = std::make_unique<Daemon>();
    ASSERT_TRUE(daemon->start(folder));
    EXPECT_TRUE(run.waitFor(stateLine).startsWith(heldOnAC)) << run.seen().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors() == 1; }, 10000));
    EXPECT_TRUE(QFile::exists(markIn(home)));
}

TEST_F(ModuleDaemonTest, aDaemonOfAnotherBuildIsSwappedOnceAndItsNextVersionAnswerChangesNothing)
{
    DaemonFolder folder;
    Daemon daemon;
    ASSERT_NO_FATAL_FAILURE(startServing(QStringLiteral("enabled"), folder, daemon));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString agentBuild = QStringLiteral("outro-build");
    ModuleRun run(folder.socket(), home, runOptions({{QStringLiteral("--build"), agentBuild}}));
    ASSERT_TRUE(run.send("start"));
    ASSERT_TRUE(run.send("choose 0"));

    const QString swap = QStringLiteral("ajudante registrado motivo=troca version() %1 ≠ %2 tentativa=1 status=enabled")
                             .arg(QStringLiteral(QV_SUITE_BUILD), agentBuild);
    EXPECT_EQ(run.waitFor(QStringLiteral("ajudante registrado motivo=troca")), swap) << run.seen().toStdString();
    // The swap let go of the connection; the status on the next one follows its version answer.
    EXPECT_TRUE(run.waitFor(stateLine).startsWith(heldOnAC)) << run.seen().toStdString();
    ASSERT_TRUE(run.send("holding"));
    EXPECT_EQ(run.waitForAnswer(), QStringLiteral("true")) << run.seen().toStdString();
    EXPECT_EQ(run.seenStartingWith(QStringLiteral("ajudante registrado motivo=troca")), QStringList{swap});
    EXPECT_EQ(prefs(home, {QStringLiteral("get"), EnergyModule::registeredBuildKey()}),
              QStringLiteral("\"%1\"").arg(agentBuild));
    EXPECT_TRUE(QFile::exists(markIn(home)));
    EXPECT_EQ(inhibitors(), 1);
}

TEST_F(ModuleDaemonTest, holdingFollowsTheLidTheReasonAndTheDisplays)
{
    startSystemd(QStringLiteral("enabled"));
    using Power = DaemonFolder::Power;
    DaemonFolder mains(0, Power::mains);
    DaemonFolder battery(0, Power::battery);
    ASSERT_TRUE(mains.ok() && battery.ok());
    Daemon onMains, onBattery;
    ASSERT_TRUE(onMains.start(mains));
    ASSERT_TRUE(onBattery.start(battery));
    struct Case {
        const char* name;
        Power power;
        const char* lid;
        const char* external;
        const char* choice;
        const char* reason;
        bool stopFirst;
        const char* holding;
    };
    const Case cases[] = {
        {"on AC, lid closed", Power::mains, "closed", "no", "choose 0", "\"engaged\":true,\"reason\":\"onAC\"", false,
         "true"},
        {"on AC, external display", Power::mains, "closed", "yes", "choose 0", "\"engaged\":true,\"reason\":\"onAC\"",
         false, "false"},
        {"lid open", Power::mains, "open", "no", "choose 0", "\"engaged\":true,\"reason\":\"onAC\"", false, "false"},
        {"lid unknown", Power::mains, "unknown", "no", "choose 0", "\"engaged\":true,\"reason\":\"onAC\"", false,
         "false"},
        {"stopped", Power::mains, "closed", "no", "choose 0", "\"engaged\":true,\"reason\":\"onAC\"", true, "false"},
        {"on battery above the floor, external display", Power::battery, "closed", "yes", "choose 1",
         "\"engaged\":true,\"reason\":\"batteryAboveFloor\"", false, "true"},
        {"on battery, not allowed", Power::battery, "closed", "no", "choose 0", "\"engaged\":false", false, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const DaemonFolder& folder = c.power == Power::mains ? mains : battery;
        ModuleRun run(folder.socket(), home,
                      runOptions({{QStringLiteral("--lid"), QString::fromLatin1(c.lid)},
                                  {QStringLiteral("--external-display"), QString::fromLatin1(c.external)},
                                  {QStringLiteral("--battery-confirm"), QStringLiteral("yes")}}));
        ASSERT_TRUE(run.send("start"));
        ASSERT_TRUE(run.send(c.choice));
        // Connecting comes first, then the daemon's status.
        QString line = run.waitFor(stateLine);
        if (line.contains(QStringLiteral("\"connecting\"")))
            line = run.waitFor(stateLine);
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.reason))) << run.seen().toStdString();
        if (c.stopFirst) {
            ASSERT_TRUE(run.send("stop"));
        }
        ASSERT_TRUE(run.send("holding"));
        const QString last = run.waitForAnswer();
        EXPECT_EQ(last, QString::fromLatin1(c.holding)) << run.seen().toStdString();
    }
}

TEST_F(ModuleDaemonTest, aStoredRecordThatIsAnArrayRegistersAndHoldsNothing)
{
    DaemonFolder folder;
    Daemon daemon;
    ASSERT_NO_FATAL_FAILURE(startServing(QStringLiteral("enabled"), folder, daemon));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    (void)prefs(home, {QStringLiteral("put"), EnergySettings::key(), QStringLiteral("[\"stayAwake\",true,40]")});
    ASSERT_EQ(prefs(home, {QStringLiteral("get"), EnergySettings::key()}), QStringLiteral("[\"stayAwake\",true,40]"));

    ModuleRun run(folder.socket(), home);
    ASSERT_TRUE(run.send("start"));
    ASSERT_TRUE(run.send("activate"));
    QStringList items;
    ASSERT_TRUE(run.menu(&items)) << run.seen().toStdString();
    for (const QString& item : items)
        EXPECT_TRUE(item.endsWith(QStringLiteral("\"checked\":false}"))) << item.toStdString();
    ASSERT_TRUE(run.send("holding"));
    EXPECT_EQ(run.waitForAnswer(), QStringLiteral("false")) << run.seen().toStdString();
    // No state change, no registration line, no mark, no inhibitor.
    EXPECT_TRUE(run.seenStartingWith(stateLine).isEmpty()) << run.seen().toStdString();
    EXPECT_TRUE(run.seenStartingWith(QStringLiteral("ajudante")).isEmpty()) << run.seen().toStdString();
    EXPECT_FALSE(QFile::exists(markIn(home)));
    EXPECT_EQ(inhibitors(), 0);
}

/// The module's real alerts and the approval dialog, answered with keys through the window manager.
class ModuleWindowTest : public ModuleDaemonTest {
protected:
    /// The visible top-level windows of a process.
    static QStringList windowsOf(qint64 pid)
    {
        return runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--pid"), QString::number(pid)})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    static bool waitForWindows(qint64 pid, qsizetype n)
    {
        return QTest::qWaitFor([&] { return windowsOf(pid).size() == n; }, 15000);
    }
    /// Presses `key` in the process's one window, once the window manager has made it active.
    static void press(qint64 pid, const QString& key)
    {
        const QString window = windowsOf(pid).value(0);
        (void)runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        (void)runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    }
};

TEST_F(ModuleWindowTest, theBatteryAlertIsCancelledByReturnAndByEscape)
{
    DaemonFolder folder;
    Daemon daemon;
    ASSERT_NO_FATAL_FAILURE(startServing(QStringLiteral("enabled"), folder, daemon));
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ModuleRun run(folder.socket(), home, runOptions({{QStringLiteral("--battery-confirm"), QString()}}));
        ASSERT_TRUE(run.send("start"));
        ASSERT_TRUE(run.send("choose 0"));
        ASSERT_TRUE(run.waitFor(QStringLiteral("{\"helperState\":{\"state\":\"helper\"")).startsWith(heldOnAC))
            << run.seen().toStdString();
        const QString stored = prefs(home, {QStringLiteral("get"), EnergySettings::key()});
        ASSERT_FALSE(stored.isEmpty());

        ASSERT_TRUE(run.send("choose 1"));
        ASSERT_TRUE(waitForWindows(run.pid(), 1)) << run.seen().toStdString();
        press(run.pid(), QString::fromLatin1(key));
        EXPECT_TRUE(waitForWindows(run.pid(), 0));

        QStringList items;
        ASSERT_TRUE(run.menu(&items)) << run.seen().toStdString();
        EXPECT_TRUE(items[0].endsWith(QStringLiteral("\"checked\":true}"))) << items[0].toStdString();
        EXPECT_TRUE(items[1].endsWith(QStringLiteral("\"checked\":false}"))) << items[1].toStdString();
        EXPECT_EQ(prefs(home, {QStringLiteral("get"), EnergySettings::key()}), stored);
    }
}

TEST_F(ModuleWindowTest, consentWithTheUnitDisabledOpensTheApprovalOnceAndAllowingItConnects)
{
    DaemonFolder folder;
    Daemon daemon;
    ASSERT_NO_FATAL_FAILURE(startServing(QStringLiteral("disabled"), folder, daemon));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ModuleRun run(folder.socket(), home);
    ASSERT_TRUE(run.send("start"));
    ASSERT_TRUE(run.send("consent"));
    EXPECT_EQ(run.waitFor(stateLine),
              QStringLiteral("{\"helperState\":{\"state\":\"needsApproval\",\"isAdmin\":true}}"))
        << run.seen().toStdString();
    ASSERT_TRUE(waitForWindows(run.pid(), 1)) << run.seen().toStdString();
    EXPECT_TRUE(QFile::exists(markIn(home)));
    EXPECT_EQ(systemd->callCount(QStringLiteral("EnableUnitFiles")), 0);
    // Answering a command again shows that nothing raised a second window meanwhile.
    ASSERT_TRUE(run.send("holding"));
    EXPECT_EQ(run.waitForAnswer(), QStringLiteral("false"));
    EXPECT_EQ(windowsOf(run.pid()).size(), 1);

    // Return presses the dialog's allow button; the approval re-applies the policy by itself.
    press(run.pid(), QStringLiteral("Return"));
    EXPECT_EQ(run.waitFor(stateLine), QStringLiteral("{\"helperState\":{\"state\":\"connecting\"}}"))
        << run.seen().toStdString();
    EXPECT_TRUE(run.waitFor(stateLine).startsWith(heldOnAC)) << run.seen().toStdString();
    EXPECT_EQ(systemd->callCount(QStringLiteral("EnableUnitFiles")), 1);
    EXPECT_TRUE(waitForWindows(run.pid(), 0)) << windowsOf(run.pid()).join(u' ').toStdString() << "\n"
                                              << run.seen().toStdString();
    EXPECT_EQ(inhibitors(), 1);
}

}  // namespace
}  // namespace qv::energy
