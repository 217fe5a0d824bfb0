// qvctl power engine|blocker|reading|thermal: the daemon's engine, the logind lock and the sysfs readings.
//   power engine SCRIPT.json           the policy script's events plus start, shutdown, status, engageError and
//                                      releaseError ({"code":N} or null to clear), over a recording blocker; after each
//                                      event {"calls":[…],"status":{…},"releasePending":…}
//   power blocker engage               "engaged" or "refused CODE"; holds until stdin closes, then "released" or
//                                      "refused CODE"
//   power blocker state                true, false or unknown
//   power reading --sysfs-root DIR     {"source":…,"batteryPercent":…}
//   power thermal --sysfs-root DIR     0 to 3
#include <cstdio>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "PowerCommands.h"
#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/PowerSupplyReader.h"
#include "PowerHelperCore/RecordingSleepBlocker.h"
#include "PowerHelperDaemon/LogindSleepBlocker.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using namespace qv::powerhelper;

std::optional<std::optional<SleepBlockerError>> errorOf(const QJsonObject& e)
{
    const QJsonValue code = e.value(QStringLiteral("code"));
    if (code.isNull() || code.isUndefined())
        return std::optional<SleepBlockerError>();
    const double d = code.toDouble();
    if (!code.isDouble() || std::trunc(d) != d || d < -2147483648.0 || d > 2147483647.0)
        return std::nullopt;
    return std::optional(SleepBlockerError{qint32(d)});
}

qv::Expected<void, QString> runEngineEvent(HelperEngine& engine, RecordingSleepBlocker& blocker,
                                           const QJsonValue& value)
{
    const QJsonObject e = value.toObject();
    const QString name = e.value(QStringLiteral("event")).toString();
    if (name == QLatin1String("start")) {
        engine.start();
        return {};
    }
    if (name == QLatin1String("shutdown")) {
        engine.shutdown();
        return {};
    }
    if (name == QLatin1String("status"))
        return {};
    if (name == QLatin1String("engageError") || name == QLatin1String("releaseError")) {
        const auto error = errorOf(e);
        if (!error)
            return qv::Unexpected(QStringLiteral("%1 needs a 32-bit \"code\" or null").arg(name));
        if (name == QLatin1String("engageError"))
            blocker.setEngageError(*error);
        else
            blocker.setReleaseError(*error);
        return {};
    }
    // The policy's events, through the engine: the same fields as in `power policy`.
    HelperPolicy check(HelperMechanism::pmset, QString());
    if (const auto valid = runPolicyEvent(check, value); !valid)
        return qv::Unexpected(valid.error());
    const auto connection = qint64(e.value(QStringLiteral("connection")).toDouble());
    const auto at = scriptTime(e.value(QStringLiteral("at")));
    if (name == QLatin1String("request")) {
        (void)engine.hold(connection,
                          KeepAwakeRequest(e.value(QStringLiteral("allowBattery")).toBool(),
                                           qint64(e.value(QStringLiteral("batteryFloorPercent")).toDouble()),
                                           qint64(e.value(QStringLiteral("leaseSeconds")).toDouble())),
                          *at);
    } else if (name == QLatin1String("withdraw")) {
        (void)engine.withdraw(connection);
    } else if (name == QLatin1String("close")) {
        engine.connectionClosed(connection);
    } else if (name == QLatin1String("tick")) {
        engine.tick(*at);
    } else if (name == QLatin1String("source")) {
        const QJsonValue percent = e.value(QStringLiteral("batteryPercent"));
        engine.sourceChanged(*qv::enumFromString<PowerSource>(e.value(QStringLiteral("source")).toString()),
                             percent.isDouble() ? std::optional<qint64>(qint64(percent.toDouble())) : std::nullopt);
    } else if (name == QLatin1String("thermal")) {
        engine.thermalChanged(ThermalState(e.value(QStringLiteral("state")).toInt()), *at);
    } else {
        return qv::Unexpected(QStringLiteral("\"%1\" is no engine event").arg(name));
    }
    return {};
}

int engineScript(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("power engine"), args[0]);
    if (!script)
        return 2;
    if (!script->isArray()) {
        err(QStringLiteral("qvctl power engine: the script is a JSON array of events"));
        return 2;
    }
    auto blocker = std::make_shared<RecordingSleepBlocker>();
    HelperEngine engine(blocker, QStringLiteral("test"));
    int index = 0;
    for (const QJsonValue& value : script->toArray()) {
        blocker->clearCalls();
        if (const auto ran = runEngineEvent(engine, *blocker, value); !ran) {
            err(QStringLiteral("qvctl power engine: event %1: %2").arg(index).arg(ran.error()));
            return 2;
        }
        printJson(qv::json::orderedObject({{QStringLiteral("calls"), QJsonArray::fromStringList(blocker->calls())},
                                           {QStringLiteral("status"), statusJson(engine.status())},
                                           {QStringLiteral("releasePending"), engine.releasePending()}}));
        ++index;
    }
    return 0;
}

int blockerCommand(const QStringList& args)
{
    LogindSleepBlocker blocker;
    if (args == QStringList{QStringLiteral("state")}) {
        const auto engaged = blocker.isEngaged();
        out(engaged ? (*engaged ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("unknown"));
        return 0;
    }
    if (args != QStringList{QStringLiteral("engage")})
        return wrongLine();
    const auto engaged = blocker.engage();
    out(engaged ? QStringLiteral("engaged") : QStringLiteral("refused %1").arg(engaged.error().code));
    char buffer[256];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {}
    const auto released = blocker.release();
    out(released ? QStringLiteral("released") : QStringLiteral("refused %1").arg(released.error().code));
    return engaged && released ? 0 : 1;
}

std::optional<QString> sysfsRoot(const QStringList& args, const char* verb)
{
    if (args.size() != 2 || args[0] != QLatin1String("--sysfs-root")) {
        err(QStringLiteral("usage: qvctl power %1 --sysfs-root DIR").arg(QLatin1String(verb)));
        return std::nullopt;
    }
    return args[1];
}

int powerReading(const QStringList& args)
{
    const auto root = sysfsRoot(args, "reading");
    if (!root)
        return 2;
    const PowerReading reading = PowerSupplyReader(*root).read();
    printJson(qv::json::orderedObject(
        {{QStringLiteral("source"), qv::rawString(reading.source)},
         {QStringLiteral("batteryPercent"),
          reading.batteryPercent ? QJsonValue(double(*reading.batteryPercent)) : QJsonValue(QJsonValue::Null)}}));
    return 0;
}

int powerThermal(const QStringList& args)
{
    const auto root = sysfsRoot(args, "thermal");
    if (!root)
        return 2;
    out(QString::number(int(ThermalReader(*root).read())));
    return 0;
}

const Verb kPowerEngineVerbs[] = {
    {"engine",
     "SCRIPT.json   the policy script's events plus start, shutdown, status, engageError and releaseError over a "
     "recording blocker; after each {\"calls\",\"status\",\"releasePending\"}",
     engineScript},
    {"blocker",
     "engage   \"engaged\" or \"refused CODE\"; holds until stdin closes, then \"released\" or \"refused CODE\"\n"
     "state   true, false or unknown",
     blockerCommand},
    {"reading", "--sysfs-root DIR   {\"source\",\"batteryPercent\"}", powerReading},
    {"thermal", "--sysfs-root DIR   0 to 3", powerThermal},
};

}  // namespace

VerbTable powerEngineVerbs()
{
    return kPowerEngineVerbs;
}

}  // namespace qvctl
