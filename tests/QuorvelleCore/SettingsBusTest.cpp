// Settings and signed notifications between real processes on a session bus of this test alone.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/Qvctl.h"
#include "PrivateSessionBus.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionTokenSource.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::chrono_literals;
using qv::PreferencesChanged;
using qv::PreferencesRequest;
using qv::SessionKeychain;
using qv::SignedChannel;

const QString kQvctl = QVCTL_PATH;
const QString kPeer = QV_SETTINGS_PEER_PATH;
using qv::test::kSecurity;

qv::test::ProcessResult runQvctl(const QStringList& args)
{
    return qv::test::runProgram(kQvctl, args);
}

/// The key file read through a cache of this test's own, with the production intervals.
std::shared_ptr<qv::SessionTokenSource> keyFileSource(int* reads = nullptr)
{
    return std::make_shared<qv::SessionTokenSource>(1s, 30s, 200ms, [reads] {
        if (reads)
            ++*reads;
        return SessionKeychain::read();
    });
}

/// Lines a child process has printed so far on one of its streams.
class Lines {
public:
    Lines(QProcess& process, QProcess::ProcessChannel channel) : m_process(process), m_channel(channel) {}
    bool waitFor(qsizetype count, int timeoutMs = 20'000)
    {
        return QTest::qWaitFor([&] { return collect().size() >= count; }, timeoutMs);
    }
    QStringList collect()
    {
        m_process.setReadChannel(m_channel);
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        return m_lines;
    }

private:
    QProcess& m_process;
    QProcess::ProcessChannel m_channel;
    QStringList m_lines;
};

class SettingsBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    void TearDown() override
    {
        for (auto& p : children) {
            p->kill();
            p->waitForFinished();
        }
    }
    QProcess& spawn(const QString& program, const QStringList& args)
    {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(program, args);
        return *children.back();
    }
    bool sync() { return qv::BusNotificationCenter::session()->sync(); }

    qv::test::PrivateFolders folders;
    std::vector<std::unique_ptr<QProcess>> children;
};

TEST_F(SettingsBusTest, RecordSavedInOneProcessIsObservedInAnotherAlsoAcrossAKeyRotation)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    qv::ManualSteadyClock steady;
    int reads = 0;
    SignedChannel channel(keyFileSource(&reads), qv::BusNotificationCenter::session(), qv::systemWallNow(),
                          steady.function());
    auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
    qv::SettingsStore store(defaults, PreferencesChanged::notificationName, channel);
    int observed = 0;
    auto observation = store.observeSharedDomain([&] { ++observed; });
    ASSERT_TRUE(sync());

    auto put = runQvctl(
        {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), QStringLiteral(R"({"v":1})")});
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);
    ASSERT_TRUE(QTest::qWaitFor([&] { return observed == 1; }, 20'000));
    EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray(R"({"v":1})"));
    EXPECT_EQ(reads, 1);

    // The agent restarted with a new key while this process still holds the old one in its cache.
    ASSERT_EQ(runQvctl({QStringLiteral("token"), QStringLiteral("rotate")}).exitCode, 0);
    steady.advance(500ms);
    put = runQvctl(
        {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), QStringLiteral(R"({"v":2})")});
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);
    ASSERT_TRUE(QTest::qWaitFor([&] { return observed == 2; }, 20'000));
    EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray(R"({"v":2})"));
    EXPECT_EQ(reads, 2) << "accepted after exactly one reread";
}

TEST_F(SettingsBusTest, PutWithoutAKeyStoresAndSaysNothingWasAnnounced)
{
    const auto put =
        runQvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), QStringLiteral("[1]")});
    EXPECT_EQ(put.exitCode, 0);
    EXPECT_TRUE(put.err.contains(
        QStringLiteral("canal app.quorvelle.preferencesChanged: sem token de sessão, aviso não postado")))
        << qPrintable(put.err);
    EXPECT_EQ(runQvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("snap")}).out.trimmed(),
              QStringLiteral("[1]"));
    EXPECT_EQ(
        runQvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), QStringLiteral("{nope")})
            .exitCode,
        2);
    EXPECT_EQ(runQvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("snap")}).out.trimmed(),
              QStringLiteral("[1]"));
}

TEST_F(SettingsBusTest, ChangeStreamYieldsOnlyKeysWhoseBytesChangedBetweenTwoProcesses)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    qv::SharedPreferences preferences(qv::UserDefaults::open(qv::UserDefaults::rerurDomain),
                                      PreferencesChanged::notificationName,
                                      SignedChannel(keyFileSource(), qv::BusNotificationCenter::session()));
    QStringList keys;
    auto stream = preferences.changes(QCoreApplication::instance(), [&](const QString& key) { keys.append(key); });
    preferences.data(QStringLiteral("notes.settings")).waitForFinished();
    preferences.data(QStringLiteral("rerur")).waitForFinished();
    ASSERT_TRUE(sync());

    auto put = [](const char* key, const char* json) {
        const auto r = runQvctl(
            {QStringLiteral("prefs"), QStringLiteral("put"), QString::fromLatin1(key), QString::fromLatin1(json)});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    };
    put("notes.settings", R"({"wrap":true})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.size() == 1; }, 20'000));
    put("notes.settings", R"({"wrap":true})");  // the same bytes
    put("explorer.settings", R"({"x":1})");     // never read here
    put("rerur", R"({"presence":"dock"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.size() == 2; }, 20'000));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("notes.settings"), QStringLiteral("rerur")}));

    // The other way round: this process writes, another one watches.
    QProcess& peer =
        spawn(kPeer, {QStringLiteral("shared-watch"), QStringLiteral("notes.settings"), QStringLiteral("sentinel")});
    Lines ready(peer, QProcess::StandardError);
    ASSERT_TRUE(ready.waitFor(1)) << qPrintable(ready.collect().join(u'\n'));
    Lines seen(peer, QProcess::StandardOutput);
    preferences.setData(R"({"wrap":false})", QStringLiteral("notes.settings")).waitForFinished();
    preferences.setData(R"({"wrap":false})", QStringLiteral("notes.settings")).waitForFinished();
    preferences.setData(R"({"s":1})", QStringLiteral("sentinel")).waitForFinished();
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.collect(), (QStringList{QStringLiteral("notes.settings"), QStringLiteral("sentinel")}));
}

TEST_F(SettingsBusTest, RefusedMessagesOverTheBusEachLogTheirReason)
{
    const QString name = QStringLiteral("app.quorvelle.test.refusals");
    const auto key = qv::SessionToken::random();
    const SignedChannel channel = SignedChannel::fixed(key, qv::BusNotificationCenter::session());
    QList<QJsonObject> delivered;
    qv::test::LogCapture capture;
    auto observation =
        channel.observe(name, QCoreApplication::instance(), [&](const QJsonObject& p) { delivered.append(p); });
    ASSERT_TRUE(sync());

    auto raw = [&](const QString& body) {
        QDBusMessage signal = QDBusMessage::createSignal(
            qv::BusNotificationCenter::path, qv::BusNotificationCenter::interface, qv::BusNotificationCenter::member);
        signal << name << body;
        ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
    };
    auto signedBy = [&](const std::optional<qv::SessionToken>& token, std::chrono::seconds age) {
        const auto now = channel.now();
        return QString::fromUtf8(
            QJsonDocument(*SignedChannel::fixed(token, qv::BusNotificationCenter::session())
                               .sign(name, {{QStringLiteral("n"), 1}}, {now.wall - age, now.steady}))
                .toJson(QJsonDocument::Compact));
    };
    const QString valid = signedBy(key, 0s);
    raw(QString());
    raw(QStringLiteral("{\"x\":\"%1\"}").arg(QString(65 * 1024, u'y')));
    raw(signedBy(key, 31s));
    raw(signedBy(qv::SessionToken::random(), 0s));
    raw(valid);
    raw(valid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.messages(kSecurity).size() == 5; }, 20'000));
    const QString prefix = QStringLiteral("canal %1: aviso descartado — ").arg(name);
    // One line per refusal, whatever order they arrived in (a loaded run saw them reordered); compared as text, so
    // that a failure shows the lines themselves.
    QStringList logged = capture.messages(kSecurity);
    logged.sort();
    QStringList expected{prefix + QStringLiteral("sem assinatura"), prefix + QStringLiteral("assinatura malformada"),
                         prefix + QStringLiteral("relógio fora da tolerância"),
                         prefix + QStringLiteral("MAC não confere"), prefix + QStringLiteral("nonce repetido")};
    expected.sort();
    EXPECT_EQ(logged.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(delivered, (QList<QJsonObject>{QJsonObject{{QStringLiteral("n"), 1}}}));
}

TEST_F(SettingsBusTest, QvctlPostsWhatAnotherQvctlWatches)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    const QString name = QStringLiteral("app.quorvelle.test.qvctl");
    QProcess& watcher = spawn(kQvctl, {QStringLiteral("notify"), QStringLiteral("watch"), name});
    Lines ready(watcher, QProcess::StandardError);
    ASSERT_TRUE(ready.waitFor(1));
    EXPECT_EQ(ready.collect().first(), QStringLiteral("watching %1").arg(name));
    Lines payloads(watcher, QProcess::StandardOutput);
    EXPECT_EQ(
        runQvctl({QStringLiteral("notify"), QStringLiteral("post"), name, QStringLiteral(R"({"x":[1,"é"]})")}).exitCode,
        0);
    ASSERT_TRUE(payloads.waitFor(1));
    EXPECT_EQ(payloads.collect(), QStringList{QStringLiteral(R"({"x":[1,"é"]})")});
}

// A domain the user cannot write: the put says why and exits 1, and nothing is announced, though a post of
// the same user right after is heard. CI runs as root, whom no mode stops, so there the subject runs as
// nobody, with a runtime folder and key of its own.
TEST_F(SettingsBusTest, PutToADomainTheUserCannotWriteFailsAndAnnouncesNothing)
{
    const bool root = ::geteuid() == 0;
    {
        auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
        ASSERT_TRUE(defaults->isPersistent());
        ASSERT_TRUE(defaults->set(QByteArray(R"({"v":0})"), QStringLiteral("snap")));
    }
    auto chmodPath = [](const QString& path, mode_t mode) {
        return ::chmod(qv::FileNameCodec::encode(path).constData(), mode) == 0;
    };
    QStringList domainFiles{folders.rerurFile()};
    for (const char* suffix : {"-wal", "-shm"})
        if (QFile::exists(folders.rerurFile() + QLatin1String(suffix)))
            domainFiles.append(folders.rerurFile() + QLatin1String(suffix));
    // The domain is the subject's own (as root, handed to nobody, who runs the subject), only not writable: a
    // domain of another user is refused outright and would test something else.
    auto chownPath = [](const QString& path) {
        return ::chown(qv::FileNameCodec::encode(path).constData(), 65534, 65534) == 0;
    };
    for (const QString& file : std::as_const(domainFiles)) {
        if (root) {
            ASSERT_TRUE(chownPath(file));
        }
        ASSERT_TRUE(chmodPath(file, 0400));
    }
    if (root) {
        ASSERT_TRUE(chownPath(folders.settingsFolder()));
    }
    ASSERT_TRUE(chmodPath(folders.settingsFolder(), 0500));
    auto restore = [&] {
        chmodPath(folders.settingsFolder(), 0700);
        for (const QString& file : std::as_const(domainFiles))
            chmodPath(file, 0600);
        if (root) {
            ::chown(qv::FileNameCodec::encode(folders.settingsFolder()).constData(), 0, 0);
            for (const QString& file : std::as_const(domainFiles))
                ::chown(qv::FileNameCodec::encode(file).constData(), 0, 0);
        }
    };
    const auto writable = qScopeGuard(restore);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program = kQvctl;
    QStringList prefix;
    if (root) {
        ASSERT_TRUE(chmodPath(folders.root(), 0711));
        ASSERT_TRUE(chmodPath(folders.config(), 0711));
        // The program must be reachable by nobody wherever the build lies: a hard link, or a copy.
        const QString bin = folders.root() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(chmodPath(bin, 0755));
        program = qv::test::qvctlIn(bin);
        ASSERT_FALSE(program.isEmpty());
        const QString runtime = folders.root() + QStringLiteral("/nobody");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chown(qv::FileNameCodec::encode(runtime).constData(), 65534, 65534), 0);
        ASSERT_TRUE(chmodPath(runtime, 0700));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("HOME"), runtime);
        prefix = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                  program};
    }
    auto subject = [&](const QStringList& args) {
        return root ? qv::test::runProgram(QStringLiteral("setpriv"), prefix + args, environment)
                    : qv::test::runProgram(program, args, environment);
    };
    const auto rotated = subject({QStringLiteral("token"), QStringLiteral("rotate")});
    ASSERT_EQ(rotated.exitCode, 0) << qPrintable(rotated.err);

    QStringList heard;
    auto observation = qv::BusNotificationCenter::session()->observe(PreferencesChanged::notificationName,
                                                                     QCoreApplication::instance(),
                                                                     [&](const QString& body) { heard.append(body); });
    ASSERT_TRUE(sync());

    const auto put =
        subject({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), QStringLiteral(R"({"v":1})")});
    EXPECT_EQ(put.exitCode, 1) << qPrintable(put.err);
    EXPECT_TRUE(put.err.contains(QStringLiteral("a chave snap não foi gravada"))) << qPrintable(put.err);

    // Posted by the same user after the put ended: heard, and heard first, had the put announced nothing.
    const auto sentinel = subject({QStringLiteral("notify"), QStringLiteral("post"),
                                   PreferencesChanged::notificationName, QStringLiteral(R"({"keys":["sentinel"]})")});
    ASSERT_EQ(sentinel.exitCode, 0) << qPrintable(sentinel.err);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 20'000));
    ASSERT_EQ(heard.size(), 1) << qPrintable(heard.join(u'\n'));
    EXPECT_TRUE(heard.first().contains(QStringLiteral("sentinel"))) << qPrintable(heard.first());
    restore();
    EXPECT_EQ(qv::UserDefaults::open(qv::UserDefaults::rerurDomain)->data(QStringLiteral("snap")),
              QByteArray(R"({"v":0})"));
}

class PreferencesRequestTest : public SettingsBusTest {
protected:
    void SetUp() override
    {
        SettingsBusTest::SetUp();
        qputenv("QV_STUB_AGENT_NAME", agentName.toUtf8());
        qputenv("QV_STUB_AGENT_LOG", qv::FileNameCodec::encode(agentLog()));
        environment.agentBundleID = agentName;
        environment.agentPath = QV_STUB_AGENT_PATH;
    }
    void TearDown() override
    {
        if (qv::SuiteBus::isRunning(agentName)) {
            bool quit = false;
            qv::SuiteBus::quit(agentName, 10s, QCoreApplication::instance(), [&](bool vanished) { quit = vanished; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return quit; }, 15'000));
        }
        SettingsBusTest::TearDown();
    }
    QString agentLog() const { return folders.root() + QStringLiteral("/agent.log"); }
    QStringList agentEvents() const
    {
        QFile f(agentLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    bool waitForEvent(const QString& event) const
    {
        return QTest::qWaitFor([&] { return agentEvents().contains(event); }, 20'000);
    }
    void send(const QString& pane)
    {
        PreferencesRequest::send(pane, environment,
                                 [this](const PreferencesRequest::Failure& f) { failures.append(f); });
    }

    const QString agentName = QStringLiteral("app.quorvelle.test.agent%1").arg(::getpid());
    PreferencesRequest::Environment environment{SignedChannel(keyFileSource(), qv::BusNotificationCenter::session())};
    QList<PreferencesRequest::Failure> failures;
};

TEST_F(PreferencesRequestTest, StartsTheAgentAndPostsOnceItOwnsItsNameWithItsNewKey)
{
    // This process still caches the key of the previous session.
    ASSERT_TRUE(SessionKeychain::rotate());
    ASSERT_TRUE(environment.channel.tokens()->current(environment.channel.now().steady));

    send(QStringLiteral("notes"));
    ASSERT_TRUE(waitForEvent(QStringLiteral("pane notes"))) << qPrintable(agentEvents().join(u' '));
    EXPECT_EQ(agentEvents(), (QStringList{QStringLiteral("ready"), QStringLiteral("pane notes")}));
    EXPECT_TRUE(failures.isEmpty());

    // Running: posted at once, and the agent is brought forward. The request reaches the agent on its signal
    // reader's connection and Activate on its own, so the two may be served in either order; neither undoes the
    // other, since Activate leaves the pane as it is.
    send(QStringLiteral("paint"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList events = agentEvents();
            return events.contains(QStringLiteral("pane paint")) && events.contains(QStringLiteral("activate"));
        },
        20'000))
        << qPrintable(agentEvents().join(u' '));
    QStringList later = agentEvents().mid(2);
    later.sort();
    EXPECT_EQ(later, (QStringList{QStringLiteral("activate"), QStringLiteral("pane paint")}));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(PreferencesRequestTest, TellsTheCallerWhyNothingWasDelivered)
{
    struct Case {
        const char* name;
        QString agentPath;
        PreferencesRequest::Failure expected;
        QString line;
    };
    const QString notExecutable = folders.root() + QStringLiteral("/quorvelle");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString exitsAtOnce = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(exitsAtOnce.isEmpty());
    const Case cases[] = {
        {"not installed", folders.root() + QStringLiteral("/missing"), PreferencesRequest::RerurNotFound{}, QString()},
        {"cannot start", notExecutable, PreferencesRequest::LaunchFailed{notExecutable},
         QStringLiteral("preferências: o agente não pôde ser iniciado (%1 não é um programa executável)")
             .arg(notExecutable)},
        {"never takes its name", exitsAtOnce, PreferencesRequest::StartTimedOut{exitsAtOnce},
         QStringLiteral("preferências: o agente %1 não respondeu a tempo").arg(exitsAtOnce)},
    };
    environment.startTimeout = 300ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        failures.clear();
        environment.agentPath = c.agentPath;
        send(QStringLiteral("notes"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10'000));
        EXPECT_EQ(failures, QList<PreferencesRequest::Failure>{c.expected});
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.shell")),
                  c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
    EXPECT_TRUE(agentEvents().isEmpty());
}

TEST_F(SettingsBusTest, ApplicationIdentityAnswersOnlyItsOwnUser)
{
    const QString name = QStringLiteral("app.quorvelle.test.identity%1").arg(::getpid());
    qv::ApplicationIdentity identity(name);
    int activations = 0;
    QStringList opened;
    QObject::connect(&identity, &qv::ApplicationIdentity::activateRequested, QCoreApplication::instance(),
                     [&] { ++activations; });
    QObject::connect(&identity, &qv::ApplicationIdentity::openRequested, QCoreApplication::instance(),
                     [&](const QStringList& p) { opened = p; });
    ASSERT_TRUE(identity.claim());
    EXPECT_TRUE(qv::SuiteBus::isRunning(name));

    const auto same = qv::test::runProgram(kPeer, {QStringLiteral("call"), name, QStringLiteral("Activate")});
    EXPECT_EQ(same.out.trimmed(), QStringLiteral("ok")) << qPrintable(same.err);
    EXPECT_EQ(activations, 1);

    // Only absolute paths are opened.
    QDBusMessage call = QDBusMessage::createMethodCall(name, qv::ApplicationIdentity::objectPath,
                                                       qv::ApplicationIdentity::interfaceName, QStringLiteral("Open"));
    call << QStringList{QStringLiteral("relative/file.txt")};
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10'000));
    EXPECT_EQ(pending.error().type(), QDBusError::InvalidArgs);
    EXPECT_TRUE(opened.isEmpty());

    if (::geteuid() != 0)
        GTEST_SKIP() << "another uid is needed for the refusal; CI runs as root";
    qv::test::LogCapture capture;
    const auto foreign = qv::test::runProgram(QStringLiteral("setpriv"),
                                              {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"), kPeer, QStringLiteral("call"), name,
                                               QStringLiteral("Activate")});
    EXPECT_EQ(foreign.out.trimmed(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
        << qPrintable(foreign.err);
    EXPECT_EQ(activations, 1);
    const QStringList lines = capture.messages(kSecurity);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("aplicação %1: chamada Activate de :").arg(name)))
        << qPrintable(lines.first());
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("(uid 65534) recusada"))) << qPrintable(lines.first());
}

// An owner that took the quit replies over answers when it has decided: the caller waits until then, and
// learns whether the program quits. One answer per call; a call that expects none gets none.
TEST_F(SettingsBusTest, AnOwnerMayAnswerQuitLater)
{
    const QString name = QStringLiteral("app.quorvelle.test.quit%1").arg(::getpid());
    auto identity = std::make_unique<qv::ApplicationIdentity>(name);
    identity->takeQuitReplies();
    std::vector<qv::QuitReply> held;
    int plainRequests = 0;
    QObject::connect(identity.get(), &qv::ApplicationIdentity::quitReplyRequested, QCoreApplication::instance(),
                     [&](qv::QuitReply reply) { held.push_back(std::move(reply)); });
    QObject::connect(identity.get(), &qv::ApplicationIdentity::quitRequested, QCoreApplication::instance(),
                     [&] { ++plainRequests; });
    ASSERT_TRUE(identity->claim());

    struct Case {
        const char* name;
        bool allows;
        QString printed;
    };
    for (const Case& c :
         {Case{"allowed", true, QStringLiteral("ok")}, Case{"refused", false, qv::QuitReply::cancelledError}}) {
        SCOPED_TRACE(c.name);
        held.clear();
        QProcess& peer = spawn(kPeer, {QStringLiteral("call"), name, QStringLiteral("Quit")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !held.empty(); }, 20'000));
        ASSERT_TRUE(held.front().isAwaited());
        // Undecided: the caller is still waiting.
        EXPECT_FALSE(peer.waitForFinished(200));
        if (c.allows)
            held.front().allow();
        else
            held.front().refuse();
        qv::QuitReply copy = held.front();
        EXPECT_FALSE(copy.isAwaited());
        copy.refuse();  // a second answer changes nothing
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 20'000));
        EXPECT_EQ(QString::fromUtf8(peer.readAllStandardOutput()).trimmed(), c.printed);
    }

    // Sent without waiting for a reply: nothing to answer.
    held.clear();
    ASSERT_TRUE(QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        name, qv::ApplicationIdentity::objectPath, qv::ApplicationIdentity::interfaceName, QStringLiteral("Quit"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.empty(); }, 20'000));
    EXPECT_FALSE(held.front().isAwaited());
    EXPECT_EQ(plainRequests, 0);

    // An owner that keeps the usual path is answered when its handler returns. One object path per process.
    identity.reset();
    const QString other = name + QStringLiteral("b");
    qv::ApplicationIdentity plain(other);
    QObject::connect(&plain, &qv::ApplicationIdentity::quitRequested, QCoreApplication::instance(),
                     [&] { ++plainRequests; });
    ASSERT_TRUE(plain.claim());
    const auto answered = qv::test::runProgram(kPeer, {QStringLiteral("call"), other, QStringLiteral("Quit")});
    EXPECT_EQ(answered.out.trimmed(), QStringLiteral("ok")) << qPrintable(answered.err);
    EXPECT_EQ(plainRequests, 1);
}

TEST_F(SettingsBusTest, ASecondInstanceFindsTheNameTaken)
{
    const QString name = QStringLiteral("app.quorvelle.test.single%1").arg(::getpid());
    qputenv("QV_STUB_AGENT_NAME", name.toUtf8());
    qputenv("QV_STUB_AGENT_KEEP_KEY", "1");
    ASSERT_TRUE(SessionKeychain::rotate());
    QProcess& first = spawn(QV_STUB_AGENT_PATH, {});
    bool running = false;
    qv::SuiteBus::waitForOwner(name, 20s, QCoreApplication::instance(), [&](bool owned) { running = owned; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return running; }, 25'000));

    qv::ApplicationIdentity second(name);
    EXPECT_EQ(second.claim().error(), qv::ApplicationIdentity::ClaimError::alreadyRunning);

    bool vanished = false;
    qv::SuiteBus::quit(name, 10s, QCoreApplication::instance(), [&](bool v) { vanished = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return vanished; }, 15'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
