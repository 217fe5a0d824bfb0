#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "Agent/FakeUpdateEngine.h"
#include "Agent/UpdateController.h"
#include "Agent/UpdateNotifier.h"
#include "Agent/UpdateSimulation.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::test {
namespace {

using agent::UpdateController;
using agent::UpdateStatus;

struct UpdateScriptCase {
    const char* name;
    const char* script;
    QStringList lines;
};

/// A suite domain of the test's own.
class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override { freshDomain(); }
    void freshDomain()
    {
        defaults.reset();
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        defaults = UserDefaults::open(UserDefaults::rerurDomain, folder->path());
        ASSERT_TRUE(defaults);
    }
    /// The script's lines; an empty list with a failure when it is malformed.
    QStringList play(const char* script)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(script), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << script;
        QStringList lines;
        LogCapture log;
        const auto played =
            agent::UpdateSimulation::run(doc.object(), defaults, [&lines](const QString& line) { lines.append(line); });
        EXPECT_TRUE(played) << (played ? std::string() : played.error().toStdString());
        logLines += log.messages(QStringLiteral("app.quorvelle.updates"));
        return lines;
    }
    /// Each case on a fresh domain unless `oneDomain`.
    void expectScripts(std::initializer_list<UpdateScriptCase> cases, bool oneDomain = false)
    {
        for (const UpdateScriptCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (!oneDomain)
                freshDomain();
            EXPECT_EQ(play(c.script).join(u'\n').toStdString(), c.lines.join(u'\n').toStdString());
        }
    }
    std::optional<QString> stored(const QString& key) const
    {
        const auto value = defaults->object(key);
        return value && value->isString() ? std::optional<QString>(value->toString()) : std::nullopt;
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<UserDefaults> defaults;
    QStringList logLines;
};

// The start: outside the installation, without feed or usable key, or when the engine fails, nothing starts; a
// started engine gets automatic checks without the system profile, the stored status, then a background check.
TEST_F(UpdateControllerTest, StartChecks)
{
    expectScripts({
        {"outside the installation: no key read or written",
         R"({"installed": false, "steps": [{"do": "start"}]})",
         {"available false"}},
        {"no feed",
         R"({"feed": "", "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "available false"}},
        {"an empty key",
         R"({"key": "", "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "available false"}},
        {"a placeholder key",
         R"({"key": "__KEY__", "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "available false"}},
        {"no engine in this build",
         R"({"engine": false, "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "available false"}},
        {"started, never checked",
         R"({"engineState": {"canCheck": true}, "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check"}},
        {"started, checked before",
         R"({"engineState": {"lastCheck": 100, "inProgress": true}, "steps": [{"do": "start"}]})",
         {"write updateLastRunVersion 1.0", "last-check 100", "status upToDate", "available true",
          "engine background-check"}},
    });
    EXPECT_TRUE(logLines.isEmpty());
}

// An engine that fails to start leaves the controller unavailable, with one error line.
TEST_F(UpdateControllerTest, EngineFailingToStartIsLogged)
{
    EXPECT_EQ(play(R"({"engineState": {"startError": "no feed"}, "steps": [{"do": "start"}]})"),
              (QStringList{"write updateLastRunVersion 1.0", "available false"}));
    EXPECT_EQ(logLines, QStringList{"atualizador não iniciou: no feed"});
}

// The engine's flags follow the preferences at start and on request.
TEST_F(UpdateControllerTest, PreferencesReachTheEngine)
{
    UpdatePreferences prefs{false, true};
    agent::FakeUpdateEngine* engine = nullptr;
    UpdateController::Bindings bindings;
    bindings.preferences = [&prefs] { return prefs; };
    UpdateController::Environment env;
    env.defaults = defaults;
    env.runningVersion = QStringLiteral("1.0");
    env.runsFromInstalledLocation = [] { return true; };
    env.feedAddress = QStringLiteral("https://updates.invalid/feed");
    env.publicKey = QStringLiteral("key");
    env.makeEngine = [&engine]() -> std::unique_ptr<agent::UpdateEngine> {
        auto e = std::make_unique<agent::FakeUpdateEngine>();
        e->downloadsAutomatically = true;
        engine = e.get();
        return e;
    };
    windowkit::ManualDelayScheduler scheduler;
    env.scheduler = &scheduler;
    UpdateController controller(bindings, env);
    controller.applyPreferences();
    EXPECT_EQ(engine, nullptr);
    controller.start();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->downloadsAutomatically);
    EXPECT_TRUE(engine->checksAutomatically);
    EXPECT_FALSE(engine->sendsProfile);
    prefs.installAutomatically = true;
    engine->checksAutomatically = false;
    controller.applyPreferences();
    EXPECT_TRUE(engine->downloadsAutomatically);
    EXPECT_TRUE(engine->checksAutomatically);
    EXPECT_EQ(engine->client(), &controller);
}

// Found updates: announced once per version and never for the user's own check; installed when automatic or
// requested, downloading or ready by the engine's stage.
TEST_F(UpdateControllerTest, FoundUpdates)
{
    expectScripts({
        {"found and announced, once per version",
         R"({"preferences": {"installAutomatically": false}, "steps": [{"do": "start"},
                 {"do": "updateFound", "version": "1.2"}, {"do": "updateFound", "version": "1.2"},
                 {"do": "updateFound", "version": "1.3"}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check",
          "write updateAvailableVersion 1.2", "status available(1.2)", "write updateNotifiedVersion 1.2",
          "notice available 1.2", "reply dismiss", "write updateAvailableVersion 1.2", "reply dismiss",
          "write updateAvailableVersion 1.3", "status available(1.3)", "write updateNotifiedVersion 1.3",
          "notice available 1.3", "reply dismiss"}},
        {"notices off: available, no notice",
         R"({"preferences": {"installAutomatically": false, "notify": false}, "steps": [
                 {"do": "updateFound", "version": "2.0"}]})",
         {"write updateAvailableVersion 2.0", "status available(2.0)", "reply dismiss"}},
        {"found automatically: downloading, then installed when nothing holds it",
         R"({"steps": [{"do": "updateFound", "version": "1.2"}, {"do": "downloadStarted"},
                 {"do": "readyToInstall"}, {"do": "willInstall", "version": "1.2"}, {"do": "installing"},
                 {"do": "installed"}]})",
         {"write updateAvailableVersion 1.2", "status downloading(1.2)", "reply install", "status readyToInstall(1.2)",
          "status installing(1.2)", "reply install", "write updateInstallingVersion 1.2", "acknowledged"}},
        {"already downloaded: ready at once",
         R"({"steps": [{"do": "updateFound", "version": "1.2", "downloaded": true}]})",
         {"write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "reply install"}},
        {"requested by the user, manual installs",
         R"({"preferences": {"installAutomatically": false}, "steps": [{"do": "start"}, {"do": "installNow"},
                 {"do": "userCheckBegan"}, {"do": "updateFound", "version": "1.2", "userInitiated": true}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check",
          "engine user-check", "status checking", "write updateAvailableVersion 1.2", "status downloading(1.2)",
          "reply install"}},
        {"a valid update with automatic downloads is downloading",
         R"({"engineState": {"downloadsAutomatically": true}, "steps": [{"do": "start"},
                 {"do": "validUpdate", "version": "1.4"}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check",
          "write updateAvailableVersion 1.4", "status downloading(1.4)"}},
        {"nothing found: the stored version goes",
         R"({"steps": [{"do": "validUpdate", "version": "1.4"}, {"do": "didNotFind"}]})",
         {"write updateAvailableVersion 1.4", "remove updateAvailableVersion", "status upToDate"}},
    });
}

// A user's check shows "checking" for at least a second; a result within it waits for the rest, and a status
// that moved on meanwhile is not overwritten. The prompt answers: nothing unless available.
TEST_F(UpdateControllerTest, UserChecksShowForASecond)
{
    expectScripts({
        {"a result after 0.3 s shows 0.7 s later",
         R"({"preferences": {"installAutomatically": false}, "steps": [{"do": "userCheckBegan"},
                 {"do": "wait", "ms": 300}, {"do": "updateFound", "version": "1.2", "userInitiated": true},
                 {"do": "wait", "ms": 699}, {"do": "set"}, {"do": "wait", "ms": 1}]})",
         {"status checking", "write updateAvailableVersion 1.2", "reply dismiss", "status available(1.2)"}},
        {"downloading meanwhile drops the result",
         R"({"steps": [{"do": "validUpdate", "version": "1.2"}, {"do": "userCheckBegan"}, {"do": "wait", "ms": 300},
                 {"do": "noUpdateFound"}, {"do": "downloadStarted"}, {"do": "wait", "ms": 2000}]})",
         {"write updateAvailableVersion 1.2", "status checking", "remove updateAvailableVersion", "acknowledged",
          "status downloading(1.2)"}},
        {"a result after the second shows at once",
         R"({"steps": [{"do": "userCheckBegan"}, {"do": "wait", "ms": 1500}, {"do": "noUpdateFound"}]})",
         {"status checking", "remove updateAvailableVersion", "status upToDate", "acknowledged"}},
        {"the prompt while up to date shows nothing",
         R"({"steps": [{"do": "didNotFind"}, {"do": "prompt", "install": true, "enableAutomatic": true}]})",
         {"remove updateAvailableVersion", "status upToDate"}},
        {"the prompt: automatic on, later",
         R"({"preferences": {"installAutomatically": false, "notify": false}, "steps": [{"do": "start"},
                 {"do": "updateFound", "version": "1.2"}, {"do": "prompt", "install": false, "enableAutomatic": true}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check",
          "write updateAvailableVersion 1.2", "status available(1.2)", "reply dismiss",
          "set installAutomatically true"}},
        {"the prompt: install now",
         R"({"preferences": {"installAutomatically": false, "notify": false}, "steps": [{"do": "start"},
                 {"do": "updateFound", "version": "1.2"}, {"do": "prompt", "install": true, "enableAutomatic": true}]})",
         {"write updateLastRunVersion 1.0", "can-check true", "available true", "engine background-check",
          "write updateAvailableVersion 1.2", "status available(1.2)", "reply dismiss", "set installAutomatically true",
          "engine user-check"}},
    });
}

// Failures: an abort with 1001 changes nothing; another abort drops the waiting install, the request and the
// timer; an updater error forgets the request and empties the blockers but keeps the waiting install.
TEST_F(UpdateControllerTest, AbortsAndErrors)
{
    expectScripts({
        {"abort 1001 during a check",
         R"({"steps": [{"do": "userCheckBegan"}, {"do": "validUpdate", "version": "1.2"},
                 {"do": "abort", "code": 1001, "description": "cancelled"}]})",
         {"status checking", "write updateAvailableVersion 1.2"}},
        {"another abort drops the held install",
         R"({"window": true, "steps": [{"do": "willInstallOnQuit", "version": "1.2"},
                 {"do": "abort", "code": 4, "description": "bad signature"}, {"do": "wait", "ms": 60000}]})",
         {"status readyToInstall(1.2)", "retry on", "status failed", "retry off"}},
        {"an updater error keeps the held install",
         R"({"steps": [{"do": "set", "energy": true}, {"do": "willInstallOnQuit", "version": "1.2"},
                 {"do": "updaterError", "description": "disk full"}, {"do": "set", "energy": false},
                 {"do": "wait", "ms": 30000}]})",
         {"status readyToInstall(1.2)", "blockers [energy]", "retry on", "blockers []", "status failed", "acknowledged",
          "status installing(1.2)", "immediate-install", "retry off"}},
        {"a failed download is only logged",
         R"({"steps": [{"do": "downloadFailed", "version": "1.2", "description": "timeout"}]})",
         {}},
    });
    EXPECT_TRUE(logLines.contains(QStringLiteral("download da versão 1.2 falhou: timeout")));
}

// Holding an install: a blocker holds it and starts one timer however often it is evaluated; an open window holds
// it unless the user asked; the dismissal forgets the reply; of two ready replies only the second is answered.
TEST_F(UpdateControllerTest, HeldInstalls)
{
    expectScripts({
        {"explorer busy, then done: the next firing installs",
         R"({"steps": [{"do": "set", "ledger": {"app.quorvelle.explorer": true}}, {"do": "validUpdate", "version": "1.2"},
                 {"do": "readyToInstall"}, {"do": "readyToInstall"}, {"do": "wait", "ms": 30000},
                 {"do": "set", "ledger": {"app.quorvelle.explorer": null}}, {"do": "wait", "ms": 29999},
                 {"do": "wait", "ms": 1}]})",
         {"write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "blockers [app.quorvelle.explorer]",
          "retry on", "blockers []", "status installing(1.2)", "reply install", "retry off"}},
        {"a dead owner does not hold",
         R"({"steps": [{"do": "set", "ledger": {"app.quorvelle.paint": false}}, {"do": "validUpdate", "version": "1.2"},
                 {"do": "readyToInstall"}]})",
         {"write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "status installing(1.2)", "reply install"}},
        {"an open window holds until the user asks",
         R"({"window": true, "steps": [{"do": "validUpdate", "version": "1.2"}, {"do": "readyToInstall"},
                 {"do": "installNow"}]})",
         {"write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "retry on", "status installing(1.2)",
          "reply install", "retry off"}},
        {"a blocker holds even a requested install",
         R"({"steps": [{"do": "set", "energy": true, "ledger": {"app.quorvelle.paint": true}},
                 {"do": "willInstallOnQuit", "version": "1.2"}, {"do": "installNow"}]})",
         {"status readyToInstall(1.2)", "blockers [app.quorvelle.paint,energy]", "retry on"}},
        {"the dismissal",
         R"({"window": true, "steps": [{"do": "userCheckBegan"}, {"do": "wait", "ms": 2000},
                 {"do": "validUpdate", "version": "1.2"}, {"do": "readyToInstall"}, {"do": "dismiss"},
                 {"do": "set", "window": false}, {"do": "wait", "ms": 60000}]})",
         {"status checking", "write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "retry on",
          "retry off"}},
        {"two ready replies: the second answers",
         R"({"window": true, "steps": [{"do": "validUpdate", "version": "1.2"}, {"do": "readyToInstall"},
                 {"do": "readyToInstall"}, {"do": "set", "window": false}, {"do": "wait", "ms": 30000}]})",
         {"write updateAvailableVersion 1.2", "status readyToInstall(1.2)", "retry on", "status installing(1.2)",
          "reply install", "retry off"}},
    });
}

// The version keys across two starts: an installed version is announced once, and a stale available version is
// dropped at the next start.
TEST_F(UpdateControllerTest, VersionKeysAcrossStarts)
{
    expectScripts(
        {
            {"the first start of 1.9",
             R"({"running": "1.9", "steps": [{"do": "start"}]})",
             {"write updateLastRunVersion 1.9", "can-check true", "available true", "engine background-check"}},
            {"the updater installs 1.10",
             R"({"running": "1.9", "steps": [{"do": "willInstall", "version": "1.10"}]})",
             {"write updateInstallingVersion 1.10"}},
            {"1.10 starts: announced once",
             R"({"running": "1.10", "steps": [{"do": "start"}, {"do": "restart"}]})",
             {"remove updateInstallingVersion", "notice installed 1.10", "write updateLastRunVersion 1.10",
              "can-check true", "available true", "engine background-check", "write updateLastRunVersion 1.10",
              "can-check true", "available true", "engine background-check"}},
            {"an available version found",
             R"({"running": "1.10", "steps": [{"do": "validUpdate", "version": "1.11"}]})",
             {"write updateAvailableVersion 1.11"}},
            {"restored while newer",
             R"({"running": "1.10", "steps": [{"do": "start"}]})",
             {"write updateLastRunVersion 1.10", "status available(1.11)", "can-check true", "available true",
              "engine background-check"}},
            {"running it drops it",
             R"({"running": "1.11", "engineState": {"canCheck": false}, "steps": [{"do": "start"}]})",
             {"write updateLastRunVersion 1.11", "remove updateAvailableVersion", "available true",
              "engine background-check"}},
        },
        true);
    EXPECT_EQ(stored(UpdateController::lastRunVersionKey), QStringLiteral("1.11"));
    EXPECT_FALSE(stored(UpdateController::availableVersionKey));
    EXPECT_FALSE(stored(UpdateController::installingVersionKey));
    // Plain strings, not JSON records.
    EXPECT_FALSE(defaults->data(UpdateController::lastRunVersionKey).has_value());
}

// A malformed script runs nothing.
TEST_F(UpdateControllerTest, MalformedScriptsRunNothing)
{
    for (const char* script :
         {R"({"steps": [{"do": "start"}, {"do": "fly"}]})", R"({"steps": {}})",
          R"({"steps": [{"do": "wait", "ms": -1}]})", R"({"steps": [{"do": "updateFound"}]})",
          R"({"steps": [{"do": "abort", "code": 1.5}]})", R"({"preferences": {"notify": "yes"}})"}) {
        SCOPED_TRACE(script);
        QStringList lines;
        const auto played = agent::UpdateSimulation::run(QJsonDocument::fromJson(script).object(), defaults,
                                                         [&lines](const QString& line) { lines.append(line); });
        EXPECT_FALSE(played);
        EXPECT_TRUE(lines.isEmpty());
    }
    EXPECT_FALSE(stored(UpdateController::lastRunVersionKey));
}

// Equal values signal nothing.
TEST_F(UpdateControllerTest, EqualWritesSignalNothing)
{
    EXPECT_EQ(play(R"({"steps": [{"do": "didNotFind"}, {"do": "didNotFind"}, {"do": "dismiss"}, {"do": "dismiss"}]})"),
              (QStringList{"remove updateAvailableVersion", "status upToDate", "remove updateAvailableVersion"}));
}

// qvctl: the policy's version order, and a script played over the suite domain of $XDG_CONFIG_HOME.
TEST_F(UpdateControllerTest, QvctlNewerAndSimulate)
{
    struct Case {
        const char* name;
        QStringList args;
        int status;
        QString output;
    };
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    const QString good = scripts.filePath(QStringLiteral("good.json"));
    const QString bad = scripts.filePath(QStringLiteral("bad.json"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"steps": [{"do": "didNotFind"}, {"do": "updaterError", "description": "x"}]})");
        QFile broken(bad);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(R"({"steps": [{"do": "start"}, {"do": "jump"}]})");
    }
    const Case cases[] = {
        {"1.10 after 1.9", {"newer", "1.10", "1.9"}, 0, "true\n"},
        {"1.9 before 1.10", {"newer", "1.9", "1.10"}, 0, "false\n"},
        {"equal", {"newer", "2.0", "2.0"}, 0, "false\n"},
        {"one version", {"newer", "2.0"}, 2, ""},
        {"a script",
         {"simulate", good},
         0,
         "remove updateAvailableVersion\nstatus upToDate\nstatus failed\nacknowledged\n"},
        {"an unknown step", {"simulate", bad}, 2, ""},
        {"no file", {"simulate", scripts.filePath(QStringLiteral("none.json"))}, 2, ""},
        {"an unknown verb", {"install"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess qvctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder->path());
        qvctl.setProcessEnvironment(env);
        qvctl.start(QVCTL_PATH, QStringList{QStringLiteral("updates")} + c.args);
        ASSERT_TRUE(qvctl.waitForFinished(60000));
        EXPECT_EQ(qvctl.exitCode(), c.status);
        EXPECT_EQ(QString::fromUtf8(qvctl.readAllStandardOutput()), c.output);
    }
}

}  // namespace
}  // namespace qv::test
