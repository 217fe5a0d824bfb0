#include "Agent/UpdateSimulation.h"

#include <QJsonArray>

#include "Agent/FakeUpdateEngine.h"
#include "Agent/UpdateController.h"
#include "Agent/UpdateNotifier.h"
#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::agent {

namespace {

using Report = std::function<void(const QString&)>;

// A day: a script that waits longer says nothing a day does not.
constexpr double kMaxWaitMs = 86'400'000.0;
// The pid the ledger entries of a script name; liveness is the script's own answer.
constexpr qint32 kSimulatedPid = 4242;

class SimulatedNotices final : public UpdateNoticePosting {
public:
    explicit SimulatedNotices(Report report) : m_report(std::move(report)) {}
    void postAvailable(const QString& version) override { m_report(QStringLiteral("notice available ") + version); }
    void postInstalled(const QString& version) override { m_report(QStringLiteral("notice installed ") + version); }

private:
    Report m_report;
};

QString blockersLine(const QList<UpdateInstallBlocker>& blockers)
{
    QStringList names;
    for (const UpdateInstallBlocker& b : blockers)
        names << b.satelliteBundleID().value_or(QStringLiteral("energy"));
    return QStringLiteral("blockers [%1]").arg(names.join(u','));
}

QString dateLine(const std::optional<WallClock::time_point>& date)
{
    return QStringLiteral("last-check ")
           + (date ? QString::number(toReferenceSeconds(*date), 'f', 0) : QStringLiteral("none"));
}

// MARK: checking the script before anything runs

std::optional<QString> expectType(const QJsonObject& o, const char* member, QJsonValue::Type type, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(member));
    if (v.isUndefined() || v.type() == type)
        return std::nullopt;
    return QStringLiteral("%1: \"%2\" has the wrong type").arg(where, QLatin1String(member));
}

std::optional<QString> checkPreferences(const QJsonValue& v, const QString& where)
{
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        return QStringLiteral("%1: \"preferences\" is not an object").arg(where);
    for (const char* m : {"installAutomatically", "notify"})
        if (auto e = expectType(v.toObject(), m, QJsonValue::Bool, where + QStringLiteral(" preferences")))
            return e;
    return std::nullopt;
}

std::optional<QString> checkEngineState(const QJsonValue& v, const QString& where)
{
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        return QStringLiteral("%1: \"engineState\" is not an object").arg(where);
    const QJsonObject o = v.toObject();
    for (const char* m : {"canCheck", "inProgress", "downloadsAutomatically"})
        if (auto e = expectType(o, m, QJsonValue::Bool, where))
            return e;
    if (auto e = expectType(o, "startError", QJsonValue::String, where))
        return e;
    const QJsonValue last = o.value(QLatin1String("lastCheck"));
    if (!last.isUndefined() && !last.isNull() && (!last.isDouble() || !fromReferenceSeconds(last.toDouble())))
        return QStringLiteral("%1: \"lastCheck\" is not a date in seconds since 2001").arg(where);
    return std::nullopt;
}

std::optional<QString> checkStep(const QJsonValue& value, int index)
{
    const QString where = QStringLiteral("step %1").arg(index);
    if (!value.isObject())
        return where + QStringLiteral(": not an object");
    const QJsonObject step = value.toObject();
    const QString name = step.value(QLatin1String("do")).toString();
    static const QStringList plain{
        QStringLiteral("start"),         QStringLiteral("restart"),          QStringLiteral("checkNow"),
        QStringLiteral("installNow"),    QStringLiteral("applyPreferences"), QStringLiteral("userCheckBegan"),
        QStringLiteral("noUpdateFound"), QStringLiteral("downloadStarted"),  QStringLiteral("readyToInstall"),
        QStringLiteral("installing"),    QStringLiteral("installed"),        QStringLiteral("dismiss"),
        QStringLiteral("didNotFind"),    QStringLiteral("finishCycle")};
    static const QStringList versioned{QStringLiteral("updateFound"), QStringLiteral("validUpdate"),
                                       QStringLiteral("willInstallOnQuit"), QStringLiteral("willInstall"),
                                       QStringLiteral("downloadFailed")};
    if (plain.contains(name))
        return std::nullopt;
    if (versioned.contains(name)) {
        if (!step.value(QLatin1String("version")).isString())
            return where + QStringLiteral(": \"version\" must be a string");
        for (const char* m : {"userInitiated", "downloaded"})
            if (auto e = expectType(step, m, QJsonValue::Bool, where))
                return e;
        return expectType(step, "description", QJsonValue::String, where);
    }
    if (name == QLatin1String("updaterError"))
        return expectType(step, "description", QJsonValue::String, where);
    if (name == QLatin1String("abort")) {
        const QJsonValue code = step.value(QLatin1String("code"));
        if (!code.isDouble() || code.toDouble() != std::floor(code.toDouble()) || std::abs(code.toDouble()) > 1e15)
            return where + QStringLiteral(": \"code\" must be a whole number");
        return expectType(step, "description", QJsonValue::String, where);
    }
    if (name == QLatin1String("prompt")) {
        for (const char* m : {"install", "enableAutomatic"})
            if (auto e = expectType(step, m, QJsonValue::Bool, where))
                return e;
        return std::nullopt;
    }
    if (name == QLatin1String("wait")) {
        const double ms = step.value(QLatin1String("ms")).toDouble(-1);
        if (!step.value(QLatin1String("ms")).isDouble() || !(ms >= 0) || ms > kMaxWaitMs)
            return where + QStringLiteral(": \"ms\" must be 0 to 86400000");
        return std::nullopt;
    }
    if (name == QLatin1String("set")) {
        if (auto e = checkPreferences(step.value(QLatin1String("preferences")), where))
            return e;
        if (auto e = checkEngineState(step.value(QLatin1String("engineState")), where))
            return e;
        for (const char* m : {"window", "energy"})
            if (auto e = expectType(step, m, QJsonValue::Bool, where))
                return e;
        const QJsonValue ledger = step.value(QLatin1String("ledger"));
        if (!ledger.isUndefined()) {
            if (!ledger.isObject())
                return where + QStringLiteral(": \"ledger\" is not an object");
            const QJsonObject entries = ledger.toObject();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (!it.value().isBool() && !it.value().isNull())
                    return where + QStringLiteral(": a ledger entry is true, false or null");
        }
        return std::nullopt;
    }
    return QStringLiteral("%1: unknown step \"%2\"").arg(where, name);
}

std::optional<QString> checkScript(const QJsonObject& script)
{
    for (const char* m : {"running", "feed", "key"})
        if (auto e = expectType(script, m, QJsonValue::String, QStringLiteral("script")))
            return e;
    for (const char* m : {"installed", "engine", "window"})
        if (auto e = expectType(script, m, QJsonValue::Bool, QStringLiteral("script")))
            return e;
    if (auto e = checkPreferences(script.value(QLatin1String("preferences")), QStringLiteral("script")))
        return e;
    if (auto e = checkEngineState(script.value(QLatin1String("engineState")), QStringLiteral("script")))
        return e;
    const QJsonValue steps = script.value(QLatin1String("steps"));
    if (!steps.isUndefined() && !steps.isArray())
        return QStringLiteral("script: \"steps\" is not a list");
    const QJsonArray list = steps.toArray();
    for (int i = 0; i < list.size(); ++i)
        if (auto e = checkStep(list.at(i), i))
            return e;
    return std::nullopt;
}

// MARK: playing it

class UpdateSimulationRun {
public:
    UpdateSimulationRun(const QJsonObject& script, std::shared_ptr<UserDefaults> defaults, Report report)
        : m_defaults(std::move(defaults)), m_report(std::move(report)), m_notices(m_report)
    {
        m_running = script.value(QLatin1String("running")).toString(QStringLiteral("1.0"));
        m_installed = script.value(QLatin1String("installed")).toBool(true);
        m_feed = script.value(QLatin1String("feed")).toString(QStringLiteral("https://updates.invalid/feed.xml"));
        m_key = script.value(QLatin1String("key")).toString(QStringLiteral("c2ltdWxhdGVk"));
        m_hasEngine = script.value(QLatin1String("engine")).toBool(true);
        m_window = script.value(QLatin1String("window")).toBool(false);
        applyPreferences(script.value(QLatin1String("preferences")));
        m_engineState = script.value(QLatin1String("engineState")).toObject();
        makeController();
    }

    void play(const QJsonArray& steps)
    {
        for (const QJsonValue& value : steps) {
            step(value.toObject());
            reportEngineAndTimer();
        }
    }

private:
    void applyPreferences(const QJsonValue& value)
    {
        const QJsonObject o = value.toObject();
        m_prefs.installAutomatically =
            o.value(QLatin1String("installAutomatically")).toBool(m_prefs.installAutomatically);
        m_prefs.notify = o.value(QLatin1String("notify")).toBool(m_prefs.notify);
    }

    void applyEngineState()
    {
        if (!m_engine)
            return;
        const QJsonObject& o = m_engineState;
        m_engine->canCheck = o.value(QLatin1String("canCheck")).toBool(m_engine->canCheck);
        m_engine->inProgress = o.value(QLatin1String("inProgress")).toBool(m_engine->inProgress);
        m_engine->downloadsAutomatically =
            o.value(QLatin1String("downloadsAutomatically")).toBool(m_engine->downloadsAutomatically);
        const QJsonValue last = o.value(QLatin1String("lastCheck"));
        if (last.isDouble())
            m_engine->lastCheck = fromReferenceSeconds(last.toDouble());
        else if (last.isNull())
            m_engine->lastCheck.reset();
    }

    void makeController()
    {
        m_engine = nullptr;
        UpdateController::Bindings bindings;
        bindings.preferences = [this] { return m_prefs; };
        bindings.setInstallAutomatically = [this](bool on) {
            m_prefs.installAutomatically = on;
            m_report(QStringLiteral("set installAutomatically %1")
                         .arg(on ? QStringLiteral("true") : QStringLiteral("false")));
        };
        bindings.moduleBlockers = [this]() -> QList<UpdateInstallBlocker> {
            if (m_energy)
                return {UpdateInstallBlocker::energyHoldingLidClosed()};
            return {};
        };
        UpdateController::Environment env;
        env.notifier = &m_notices;
        env.defaults = m_defaults;
        env.runningVersion = m_running;
        env.runsFromInstalledLocation = [this] { return m_installed; };
        env.feedAddress = m_feed;
        env.publicKey = m_key;
        if (m_hasEngine) {
            env.makeEngine = [this]() -> std::unique_ptr<UpdateEngine> {
                auto engine = std::make_unique<FakeUpdateEngine>();
                m_engine = engine.get();
                if (const QJsonValue error = m_engineState.value(QLatin1String("startError")); error.isString())
                    engine->startError = error.toString();
                applyEngineState();
                // The controller drops an engine that fails to start: none is left to count checks on.
                if (engine->startError)
                    m_engine = nullptr;
                return engine;
            };
        }
        env.scheduler = &m_scheduler;
        env.steadyNow = m_scheduler.clock();
        env.hasOpenWindow = [this] { return m_window; };
        env.isAlive = [this](qint32, const QString& bundleID) { return m_alive.value(bundleID, false); };
        env.prompt = [this](const QString&) { return m_promptAnswer; };
        env.satelliteName = [](const QString& id) { return id; };
        m_controller.reset();
        m_controller = std::make_unique<UpdateController>(std::move(bindings), std::move(env));
        UpdateController* c = m_controller.get();
        QObject::connect(c, &UpdateController::statusChanged, c,
                         [this, c] { m_report(QStringLiteral("status ") + c->status().description()); });
        QObject::connect(c, &UpdateController::versionKeyChanged, c,
                         [this](const QString& key, const std::optional<QString>& value) {
                             m_report(value ? QStringLiteral("write %1 %2").arg(key, *value)
                                            : QStringLiteral("remove ") + key);
                         });
        QObject::connect(c, &UpdateController::blockersChanged, c,
                         [this, c] { m_report(blockersLine(c->blockers())); });
        QObject::connect(c, &UpdateController::canCheckChanged, c, [this, c] {
            m_report(QStringLiteral("can-check ") + (c->canCheck() ? QStringLiteral("true") : QStringLiteral("false")));
        });
        QObject::connect(c, &UpdateController::lastCheckDateChanged, c,
                         [this, c] { m_report(dateLine(c->lastCheckDate())); });
        m_retry = false;
        m_userChecks = 0;
        m_backgroundChecks = 0;
    }

    void reportEngineAndTimer()
    {
        if (m_engine) {
            for (; m_userChecks < m_engine->userChecks; ++m_userChecks)
                m_report(QStringLiteral("engine user-check"));
            for (; m_backgroundChecks < m_engine->backgroundChecks; ++m_backgroundChecks)
                m_report(QStringLiteral("engine background-check"));
        }
        if (m_controller->isRetryTimerRunning() != m_retry) {
            m_retry = m_controller->isRetryTimerRunning();
            m_report(QStringLiteral("retry ") + (m_retry ? QStringLiteral("on") : QStringLiteral("off")));
        }
    }

    std::function<void(UpdateChoice)> reply()
    {
        return [this](UpdateChoice choice) {
            m_report(QStringLiteral("reply ")
                     + (choice == UpdateChoice::install ? QStringLiteral("install") : QStringLiteral("dismiss")));
        };
    }

    std::function<void()> acknowledge()
    {
        return [this] { m_report(QStringLiteral("acknowledged")); };
    }

    void step(const QJsonObject& s)
    {
        const QString name = s.value(QLatin1String("do")).toString();
        const FoundUpdate update{s.value(QLatin1String("version")).toString()};
        const UpdateEngineError error{qint64(s.value(QLatin1String("code")).toDouble()),
                                      s.value(QLatin1String("description")).toString()};
        UpdateController& c = *m_controller;
        if (name == QLatin1String("start") || name == QLatin1String("restart")) {
            if (name == QLatin1String("restart"))
                makeController();
            m_controller->start();
            m_report(QStringLiteral("available ")
                     + (m_controller->isAvailable() ? QStringLiteral("true") : QStringLiteral("false")));
        } else if (name == QLatin1String("checkNow")) {
            c.checkNow();
        } else if (name == QLatin1String("installNow")) {
            c.installNow();
        } else if (name == QLatin1String("applyPreferences")) {
            c.applyPreferences();
        } else if (name == QLatin1String("prompt")) {
            m_promptAnswer = {s.value(QLatin1String("install")).toBool(),
                              s.value(QLatin1String("enableAutomatic")).toBool()};
            c.presentInstallPrompt();
        } else if (name == QLatin1String("userCheckBegan")) {
            c.userInitiatedCheckBegan();
        } else if (name == QLatin1String("updateFound")) {
            c.updateFound(
                update,
                {s.value(QLatin1String("userInitiated")).toBool(), s.value(QLatin1String("downloaded")).toBool()},
                reply());
        } else if (name == QLatin1String("noUpdateFound")) {
            c.noUpdateFound(error, acknowledge());
        } else if (name == QLatin1String("updaterError")) {
            c.updaterError(error, acknowledge());
        } else if (name == QLatin1String("downloadStarted")) {
            c.downloadStarted();
        } else if (name == QLatin1String("readyToInstall")) {
            c.readyToInstall(reply());
        } else if (name == QLatin1String("installing")) {
            c.installing();
        } else if (name == QLatin1String("installed")) {
            c.installedAndRelaunched(true, acknowledge());
        } else if (name == QLatin1String("dismiss")) {
            c.dismissInstallation();
        } else if (name == QLatin1String("validUpdate")) {
            c.didFindValidUpdate(update);
        } else if (name == QLatin1String("didNotFind")) {
            c.didNotFindUpdate();
        } else if (name == QLatin1String("willInstallOnQuit")) {
            c.willInstallOnQuit(update, [this] { m_report(QStringLiteral("immediate-install")); });
        } else if (name == QLatin1String("willInstall")) {
            c.willInstallUpdate(update);
        } else if (name == QLatin1String("downloadFailed")) {
            c.downloadFailed(update, error);
        } else if (name == QLatin1String("abort")) {
            c.didAbort(error);
        } else if (name == QLatin1String("finishCycle")) {
            c.didFinishCycle(std::nullopt);
        } else if (name == QLatin1String("wait")) {
            m_scheduler.advance(std::chrono::milliseconds(qint64(s.value(QLatin1String("ms")).toDouble())));
        } else if (name == QLatin1String("set")) {
            if (s.contains(QLatin1String("preferences")))
                applyPreferences(s.value(QLatin1String("preferences")));
            m_window = s.value(QLatin1String("window")).toBool(m_window);
            m_energy = s.value(QLatin1String("energy")).toBool(m_energy);
            const QJsonObject ledger = s.value(QLatin1String("ledger")).toObject();
            for (auto it = ledger.begin(); it != ledger.end(); ++it) {
                if (m_defaults)
                    UnsavedWorkLedger::record(!it.value().isNull(), it.key(), kSimulatedPid, *m_defaults);
                m_alive.insert(it.key(), it.value().toBool());
            }
            if (s.contains(QLatin1String("engineState"))) {
                const QJsonObject state = s.value(QLatin1String("engineState")).toObject();
                for (auto it = state.begin(); it != state.end(); ++it)
                    m_engineState.insert(it.key(), it.value());
                applyEngineState();
            }
        }
    }

    std::shared_ptr<UserDefaults> m_defaults;
    Report m_report;
    SimulatedNotices m_notices;
    windowkit::ManualDelayScheduler m_scheduler;
    UpdatePreferences m_prefs;
    QString m_running;
    bool m_installed = true;
    QString m_feed;
    QString m_key;
    bool m_hasEngine = true;
    bool m_window = false;
    bool m_energy = false;
    QHash<QString, bool> m_alive;
    QJsonObject m_engineState;
    UpdateController::PromptAnswer m_promptAnswer;
    FakeUpdateEngine* m_engine = nullptr;
    int m_userChecks = 0;
    int m_backgroundChecks = 0;
    bool m_retry = false;
    std::unique_ptr<UpdateController> m_controller;
};

}  // namespace

Expected<void, QString> UpdateSimulation::run(const QJsonObject& script, const std::shared_ptr<UserDefaults>& defaults,
                                              const std::function<void(const QString& line)>& report)
{
    if (auto problem = checkScript(script))
        return Unexpected(*problem);
    UpdateSimulationRun simulation(script, defaults, report);
    simulation.play(script.value(QLatin1String("steps")).toArray());
    return {};
}

}  // namespace qv::agent
