#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include "Common/WaitUntil.h"
#include "Platform/TerminationSignals.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BundleManifest.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QvTestPaths.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::test {
namespace {

const QString kMutter = QStringLiteral(R"(<schema id="org.gnome.mutter" path="/org/gnome/mutter/">
  <key name="edge-tiling" type="b"><default>true</default></key>
</schema>)");

QString edgeTiling(const GSettingsWorld& world)
{
    return world.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling")})
        .out;
}

// The agent puts back what the suite changed in the desktop's settings when a termination signal ends it.
TEST(AgentProcessTest, SigtermRestoresAppliedSettingsAndExitsZero)
{
    // The settings writes announce themselves on the bus the programs find in their environment.
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    GSettingsWorld world;
    world.create(kMutter);
    ASSERT_EQ(world
                  .run(QVCTL_PATH,
                       {QStringLiteral("system-setting"), QStringLiteral("apply"), QStringLiteral("nativeTiling")})
                  .out,
              QStringLiteral("applied"));
    ASSERT_EQ(edgeTiling(world), QStringLiteral("false"));

    QProcess agent;
    auto env = world.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    agent.setProcessEnvironment(env);
    agent.setReadChannel(QProcess::StandardError);
    agent.start(QV_AGENT_PATH, {});
    QByteArray err;
    const QDeadlineTimer deadline(30000);
    while (!err.contains("agente iniciado") && agent.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        agent.waitForReadyRead(int(deadline.remainingTime()));
        err += agent.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("agente iniciado")) << err.constData();

    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().constData();
    EXPECT_EQ(edgeTiling(world), QStringLiteral("true"));
    EXPECT_TRUE(world.run(QVCTL_PATH, {QStringLiteral("system-setting"), QStringLiteral("applied")}).out.isEmpty());
}

// A process that blocks its termination signals starts programs that still end on SIGTERM.
TEST(AgentProcessTest, StartedProgramsEndOnSigterm)
{
    QString problem;
    ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    ASSERT_TRUE(platform::TerminationSignals::block());
    const QString name = QStringLiteral("app.quorvelle.test.child");
    QDBusServiceWatcher watcher(name, QDBusConnection::sessionBus());
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QSignalSpy unregistered(&watcher, &QDBusServiceWatcher::serviceUnregistered);

    BusSatelliteProcessControl control;
    ASSERT_TRUE(control.launch(name, QV_FAKE_SATELLITE_PATH, {QStringLiteral("--name"), name}, false));
    ASSERT_TRUE(registered.count() > 0 || registered.wait(30000));

    // The bus knows the owner as soon as the name is taken; the child's own record may come later.
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    ASSERT_TRUE(pid.isValid()) << pid.error().message().toStdString();
    ASSERT_GT(pid.value(), 1u);
    ASSERT_EQ(::kill(pid_t(pid.value()), SIGTERM), 0);
    const bool ended = unregistered.count() > 0 || unregistered.wait(30000);
    if (!ended)
        ::kill(pid_t(pid.value()), SIGKILL);  // it holds our output: never leave it behind
    EXPECT_TRUE(ended);
}

/// The first window of process `pid` on the display, once it shows; empty when none came in time.
QString visibleWindowOfAgentProcess(qint64 pid)
{
    // xdotool gives up on its search when another test's window vanishes under it; ask again until the bound.
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired();) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(pid)});
        search.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        if (!window.isEmpty())
            return window;
    }
    return {};
}

// An agent refused on an unsupported system ends by each termination signal while its alert shows.
TEST(AgentProcessTest, RefusedAgentEndsOnTerminationSignalsWhileItsAlertShows)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
        GTEST_SKIP() << "runs inside scripts/test-session";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess agent;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QV_SIMULATE_MACOS"), QStringLiteral("15.4"));
        agent.setProcessEnvironment(env);
        // What the agent does with the signals is its own: none arrives ignored or blocked from this process.
        agent.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int s : {SIGTERM, SIGINT, SIGHUP})
                ::signal(s, SIG_DFL);
        });
        agent.start(QV_AGENT_PATH, {});
        ASSERT_TRUE(agent.waitForStarted(10000));
        ASSERT_FALSE(visibleWindowOfAgentProcess(agent.processId()).isEmpty()) << "the alert shows";
        ASSERT_EQ(agent.state(), QProcess::Running);

        ::kill(pid_t(agent.processId()), signal);
        const bool ended = agent.waitForFinished(15000);
        if (!ended) {
            agent.kill();
            agent.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "the signal left the alert running";
        EXPECT_EQ(agent.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(agent.exitCode(), signal) << "ended by the signal's default action";
    }
}

// Installing puts the agent where its login item points, beside its bundle's description.
TEST(AgentProcessTest, InstallingPutsTheAgentWhereTheLoginItemPoints)
{
    QTemporaryDir destination;
    QProcess install;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), destination.path());
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QV_CMAKE_PATH, {QStringLiteral("-P"), qv::test::buildPath(u"cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QFileInfo agent(destination.path() + SuiteBus::installedAgentPath());
    EXPECT_TRUE(agent.isFile() && agent.isExecutable()) << agent.filePath().toStdString();
    QFile info(agent.dir().filePath(QStringLiteral("../lib/quorvelle/Contents/Info.json")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    EXPECT_EQ(object.value(QLatin1String("CFBundleIdentifier")).toString(), QStringLiteral("app.quorvelle.rerur"));
    EXPECT_EQ(object.value(QLatin1String("CFBundleExecutable")).toString(), QStringLiteral("quorvelle"));

    // The three document applications lie beside each other, each matching its manifest, and the installer takes
    // the paint program from there.
    const QString embedded = agent.dir().filePath(QStringLiteral("../lib/quorvelle/satellites"));
    for (const auto* descriptor :
         {&SatelliteDescriptor::explorer(), &SatelliteDescriptor::notes(), &SatelliteDescriptor::paint()}) {
        const QString bundle = embedded + u'/' + descriptor->embeddedName;
        const auto manifest = BundleManifest::read(bundle);
        ASSERT_TRUE(manifest.has_value()) << bundle.toStdString();
        EXPECT_TRUE(manifest->matches(bundle)) << bundle.toStdString();
        EXPECT_EQ(ApplicationBundle{bundle}.bundleIdentifier(), descriptor->bundleID);
    }
    QTemporaryDir home;
    const SatelliteLocations locations{QDir(embedded).canonicalPath(), home.path() + QStringLiteral("/sistema"),
                                       home.path() + QStringLiteral("/usuário/apps"),
                                       home.path() + QStringLiteral("/usuário/applications")};
    SatelliteInstaller installer(locations, std::make_shared<BusSatelliteProcessControl>(), {});
    const auto installed = QCoro::waitFor(installer.ensureInstalled(SatelliteDescriptor::paint()));
    ASSERT_TRUE(installed.has_value());
    const auto copy = SatelliteInstaller::installedCopy(SatelliteDescriptor::paint(), locations);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(ApplicationBundle{copy->location}.executablePath().has_value());
}

/// Agents started on this test's own bus, each with the same private runtime folder (the session key) and
/// settings folder.
class AgentInstances {
public:
    AgentInstances()
    {
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~AgentInstances()
    {
        for (auto& agent : m_agents)
            if (agent->state() != QProcess::NotRunning) {
                agent->kill();
                agent->waitForFinished(10000);
            }
    }
    QProcess& start()
    {
        auto agent = std::make_unique<QProcess>();
        agent->setProcessEnvironment(environment());
        // Its standard error is kept for a failure's message (howItEnded); its output says nothing.
        agent->setStandardOutputFile(QProcess::nullDevice());
        agent->setReadChannel(QProcess::StandardError);
        agent->start(QV_AGENT_PATH, {});
        m_agents.push_back(std::move(agent));
        return *m_agents.back();
    }
    QByteArray key() const
    {
        QFile file(m_runtime.path() + QStringLiteral("/quorvelle/session.key"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// Runs qvctl in the agents' environment; its standard output.
    QByteArray qvctl(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QVCTL_PATH, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    /// Whether a window of `pid` carries the preferences window's title.
    bool showsPreferences(qint64 pid) const { return showsWindow(pid, L::string(QStringLiteral("prefs.title"))); }
    /// Whether a window of `pid` titled `title` shows within the bound. The display's window list is read here,
    /// as `qvctl windows list` reads it, without a program started for every look.
    bool showsWindow(qint64 pid, const QString& title) const
    {
        const auto service = windowkit::X11WindowService::create(platform::PixelScale(1.0));
        EXPECT_TRUE(service) << "no X display";
        return service
               && QTest::qWaitFor(
                   [&] {
                       const QList<windowkit::WindowInfo> windows = service->windows();
                       return std::any_of(windows.cbegin(), windows.cend(),
                                          [&](const auto& w) { return w.handle.ownerPID == pid && w.title == title; });
                   },
                   15000);
    }

    QProcessEnvironment environmentForTools() const { return environment(); }

private:
    /// Read at each start: the test's own bus is set up after this object is made.
    QProcessEnvironment environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        return env;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    std::vector<std::unique_ptr<QProcess>> m_agents;
};

/// Waits for `name` to be owned; the pid of its owner, 0 when none came in time. The bus's notice of the new owner
/// wakes the wait: a loop on processEvents with a time slice kept a core busy beside the agent it waited for.
qint64 waitForOwner(const QString& name, int ms = 30000)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QDBusServiceWatcher watcher(name, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    if (!waitUntil([&] { return bus->isServiceRegistered(name).value(); }, std::chrono::milliseconds(ms)))
        return 0;
    return bus->servicePid(name).value();
}

/// How `agent` ended (or that it runs on), with the last lines of its standard error: what a failure says.
std::string howItEnded(QProcess& agent)
{
    QString how;
    if (agent.state() != QProcess::NotRunning)
        how = QStringLiteral("still running");
    else if (agent.exitStatus() == QProcess::CrashExit)
        how = QStringLiteral("ended by signal %1 (%2)")
                  .arg(agent.exitCode())
                  .arg(QString::fromLocal8Bit(::strsignal(agent.exitCode())));
    else
        how = QStringLiteral("exited with status %1").arg(agent.exitCode());
    // Peeked, not read: every failing expectation about the same agent shows it.
    const QList<QByteArray> lines = agent.peek(agent.bytesAvailable()).split('\n');
    QByteArray tail;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
        tail += lines[i] + '\n';
    return QStringLiteral("the agent %1; its standard error ends:\n").arg(how).toStdString() + tail.toStdString();
}

/// Asks the agent by the bus to quit; success once it ended with status 0.
::testing::AssertionResult quit(QProcess& agent)
{
    auto message = QDBusMessage::createMethodCall(PreferencesRequest::rerurBundleID, ApplicationIdentity::objectPath,
                                                  ApplicationIdentity::interfaceName, QStringLiteral("Quit"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    if (agent.waitForFinished(30000) && agent.exitStatus() == QProcess::NormalExit && agent.exitCode() == 0)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (reply.type() == QDBusMessage::ErrorMessage)
        failure << "Quit() was answered " << reply.errorName().toStdString() << ": "
                << reply.errorMessage().toStdString() << "; ";
    return failure << howItEnded(agent);
}

class AgentInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
    }
    AgentInstances agents;
};

// The agent owns its name once started and ends with status 0 when asked to quit.
TEST_F(AgentInstanceTest, OwnsItsNameAndQuits)
{
    QProcess& agent = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), agent.processId());
    EXPECT_TRUE(quit(agent));
}

// A second agent brings the first forward and ends with status 0, leaving the session key alone.
TEST_F(AgentInstanceTest, SecondAgentShowsTheFirst)
{
    QProcess& first = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), first.processId());
    const QByteArray key = agents.key();
    ASSERT_FALSE(key.isEmpty());
    QProcess& second = agents.start();
    ASSERT_TRUE(second.waitForFinished(30000)) << howItEnded(second);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << howItEnded(second);
    EXPECT_EQ(second.exitCode(), 0) << howItEnded(second);
    EXPECT_EQ(agents.key(), key);
    EXPECT_TRUE(agents.showsPreferences(first.processId()));
    EXPECT_TRUE(quit(first));
}

// Two agents started at once leave one.
TEST_F(AgentInstanceTest, TwoAtOnceLeaveOne)
{
    QProcess& a = agents.start();
    QProcess& b = agents.start();
    const qint64 owner = waitForOwner(PreferencesRequest::rerurBundleID);
    ASSERT_TRUE(owner == a.processId() || owner == b.processId());
    QProcess& loser = owner == a.processId() ? b : a;
    QProcess& winner = owner == a.processId() ? a : b;
    ASSERT_TRUE(loser.waitForFinished(30000)) << howItEnded(loser);
    EXPECT_EQ(loser.exitCode(), 0) << howItEnded(loser);
    EXPECT_EQ(winner.state(), QProcess::Running) << howItEnded(winner);
    EXPECT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), winner.processId());
    EXPECT_TRUE(quit(winner));
}

// A request posted as soon as a fresh agent's name appears is answered, and the key was new by then.
TEST_F(AgentInstanceTest, RequestsPostedAtTheNameAreAnswered)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = agents.key();
        QProcess& agent = agents.start();
        ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), agent.processId());
        const QByteArray key = agents.key();
        agents.qvctl({QStringLiteral("notify"), QStringLiteral("post"), PreferencesRequest::notificationName,
                      QStringLiteral("{\"pane\":\"\"}")});
        EXPECT_FALSE(key.isEmpty());
        EXPECT_NE(key, before);
        EXPECT_TRUE(agents.showsPreferences(agent.processId()));
        ASSERT_TRUE(quit(agent));
    }
}

/// Runs a helper program to its end; its standard output.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Whether qvctl finds `key` stored in the agents' suite domain.
bool storedForAgents(const AgentInstances& agents, const QString& key)
{
    QProcess p;
    p.setProcessEnvironment(agents.environmentForTools());
    p.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("get"), key});
    return p.waitForFinished(30000) && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

/// The pixels of window `id` as the server holds them; empty once it is gone or unmapped. A page turned or a window
/// hidden changes them, where nothing else of the window tells.
QByteArray windowPixels(platform::XcbConnection& c, quint32 id)
{
    const auto deadline = platform::XcbConnection::Deadline::fromNow(std::chrono::seconds(30));
    const auto geometry = c.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(c.raw(), id), deadline);
    if (!geometry)
        return {};
    const auto image = c.reply<xcb_get_image_reply_t>(
        xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width, geometry->height, ~0u), deadline);
    if (!image)
        return {};
    return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                      xcb_get_image_data_length(image.get()));
}

/// Brings the window titled `title` to the front and waits until it has the keyboard.
bool activateWindowTitled(const QString& title)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-a"), title});
    return QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                .contains(title);
        },
        15000);
}

// With empty folders the agent shows onboarding, every required item granted on X11; Return goes from page to
// page and finishes on the last one, which stores the preferences and the answers and starts the enabled
// modules, and the next launch goes straight to its modules.
TEST_F(AgentInstanceTest, FirstLaunchShowsOnboardingUntilFinished)
{
    const QString title =
        QString::fromUtf8(agents.qvctl({QStringLiteral("text"), QStringLiteral("onboarding.title")})).trimmed();
    ASSERT_FALSE(title.isEmpty());
    QProcess& first = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), first.processId());
    ASSERT_TRUE(agents.showsWindow(first.processId(), title));
    ASSERT_TRUE(activateWindowTitled(title));
    // One Return per page; the last one finishes. A Return after the finish meets no window of the agent, so the
    // next is pressed only once the window shows another page, and none once it is gone.
    const auto service = windowkit::X11WindowService::create(platform::PixelScale(1.0));
    ASSERT_TRUE(service);
    std::optional<quint32> window;
    for (const windowkit::WindowInfo& w : service->windows())
        if (w.handle.ownerPID == first.processId() && w.title == title)
            window = w.handle.id;
    ASSERT_TRUE(window);
    auto display = platform::XcbConnection::open();
    ASSERT_TRUE(display);
    (*display)->setWaitBound(std::chrono::seconds(30));
    QByteArray shown = windowPixels(**display, *window);
    ASSERT_FALSE(shown.isEmpty());
    for (int page = 0; page < 6 && !shown.isEmpty(); ++page) {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        const QByteArray before = shown;
        ASSERT_TRUE(waitUntil([&] { return (shown = windowPixels(**display, *window)) != before; })) << page;
    }
    const bool finished = waitUntil([&] { return storedForAgents(agents, QStringLiteral("rerur")); });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(storedForAgents(agents, QStringLiteral("onboarding.status")));
    // The window went away with the finish.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QJsonValue& w :
                 QJsonDocument::fromJson(agents.qvctl({QStringLiteral("windows"), QStringLiteral("list")})).array())
                if (w[QLatin1String("title")].toString() == title)
                    return false;
            return true;
        },
        15000));
    ASSERT_TRUE(quit(first));

    QProcess& second = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), second.processId());
    // The launch has run once the agent answers: its preferences come after anything the launch showed.
    SuiteBus::activate(PreferencesRequest::rerurBundleID);
    ASSERT_TRUE(agents.showsPreferences(second.processId()));
    bool onboarding = false;
    for (const QJsonValue& w :
         QJsonDocument::fromJson(agents.qvctl({QStringLiteral("windows"), QStringLiteral("list")})).array())
        onboarding = onboarding || w[QLatin1String("title")].toString() == title;
    EXPECT_FALSE(onboarding);
    EXPECT_TRUE(quit(second));
}

// Closing onboarding by its close button stores nothing, so the next launch shows it again.
TEST_F(AgentInstanceTest, ClosedOnboardingComesBack)
{
    const QString title =
        QString::fromUtf8(agents.qvctl({QStringLiteral("text"), QStringLiteral("onboarding.title")})).trimmed();
    QProcess& first = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), first.processId());
    ASSERT_TRUE(agents.showsWindow(first.processId(), title));
    run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), title});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QJsonValue& w :
                 QJsonDocument::fromJson(agents.qvctl({QStringLiteral("windows"), QStringLiteral("list")})).array())
                if (w[QLatin1String("title")].toString() == title)
                    return false;
            return true;
        },
        15000));
    ASSERT_TRUE(quit(first));
    EXPECT_FALSE(storedForAgents(agents, QStringLiteral("rerur")));
    EXPECT_FALSE(storedForAgents(agents, QStringLiteral("onboarding.status")));

    QProcess& second = agents.start();
    ASSERT_EQ(waitForOwner(PreferencesRequest::rerurBundleID), second.processId());
    EXPECT_TRUE(agents.showsWindow(second.processId(), title));
    EXPECT_TRUE(quit(second));
}

}  // namespace
}  // namespace qv::test
