// qvctl power: the power helper's records and policy from outside.
//   power request encode JSON | decode HEX     {"allowBattery":…,"batteryFloorPercent":…,"leaseSeconds":…}
//   power status encode JSON | decode HEX      {"engaged":…,"reason":…,"code":…,"mechanism":…,"build":…}
//   power policy SCRIPT.json                   one {"action":…,"engaged":…,"reason":…,"code":…} per event
//   (engine, blocker, reading and thermal: PowerEngineCommands.cpp)
#include <cmath>

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "PowerCommands.h"
#include "PowerHelperCore/HelperPolicy.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::powerhelper;
using qv::BootClock;
using qv::BootTime;

// JSON numbers are doubles: only integral ones within 2^53 are taken, checked before the cast.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

std::optional<QByteArray> hexArgument(const QString& text)
{
    const QByteArray ascii = text.trimmed().toLatin1();
    if (ascii.isEmpty() || ascii.size() % 2 != 0)
        return std::nullopt;
    for (const char c : ascii) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(ascii);
}

std::optional<QCborMap> cborMapOf(const QString& hex)
{
    const auto bytes = hexArgument(hex);
    if (!bytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(*bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    return value.toMap();
}

QJsonObject requestJson(const KeepAwakeRequest& r)
{
    return qv::json::orderedObject({{QStringLiteral("allowBattery"), r.allowBattery()},
                                    {QStringLiteral("batteryFloorPercent"), r.batteryFloorPercent()},
                                    {QStringLiteral("leaseSeconds"), r.leaseSeconds()}});
}

int request(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    if (args[0] == QLatin1String("encode")) {
        const auto json = parseJson(args[1]);
        const QJsonObject o = json ? json->toObject() : QJsonObject();
        const QJsonValue allow = o.value(QStringLiteral("allowBattery"));
        const auto floor = integerOf(o.value(QStringLiteral("batteryFloorPercent")));
        const auto lease = integerOf(o.value(QStringLiteral("leaseSeconds")));
        if (!json || !json->isObject() || !allow.isBool() || !floor || !lease) {
            err(QStringLiteral("qvctl power request encode: expected {\"allowBattery\":Bool,\"batteryFloorPercent\":"
                               "integer,\"leaseSeconds\":integer}"));
            return 2;
        }
        out(QString::fromLatin1(
            KeepAwakeRequest(allow.toBool(), *floor, *lease).toCbor().toCborValue().toCbor().toHex()));
        return 0;
    }
    if (args[0] == QLatin1String("decode")) {
        const auto map = cborMapOf(args[1]);
        if (!map) {
            err(QStringLiteral("qvctl power request decode: not the hex of a CBOR map"));
            return 2;
        }
        printJson(requestJson(KeepAwakeRequest::fromCbor(*map)));
        return 0;
    }
    return wrongLine();
}

int status(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    if (args[0] == QLatin1String("encode")) {
        const auto json = parseJson(args[1]);
        auto decoded = json ? statusFromJson(*json) : std::nullopt;
        if (!decoded) {
            err(QStringLiteral(
                "qvctl power status encode: expected {\"engaged\":Bool,\"reason\":name,\"code\":integer|null,"
                "\"mechanism\":name,\"build\":text}"));
            return 2;
        }
        out(QString::fromLatin1(decoded->toCbor().toCborValue().toCbor().toHex()));
        return 0;
    }
    if (args[0] == QLatin1String("decode")) {
        const auto map = cborMapOf(args[1]);
        if (!map) {
            err(QStringLiteral("qvctl power status decode: not the hex of a CBOR map"));
            return 2;
        }
        const auto decoded = HelperStatus::fromCbor(*map);
        if (!decoded) {
            out(QStringLiteral("undecodable"));
            return 1;
        }
        printJson(statusJson(*decoded));
        return 0;
    }
    return wrongLine();
}

QJsonValue actionJson(std::optional<HelperPolicy::Action> action)
{
    return action ? QJsonValue(qv::rawString(*action)) : QJsonValue(QJsonValue::Null);
}

QJsonValue codeJson(const HelperReason& reason)
{
    return reason.kind == HelperReason::Kind::mechanismRefused ? QJsonValue(reason.code) : QJsonValue(QJsonValue::Null);
}

int policy(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("power policy"), args[0]);
    if (!script)
        return 2;
    if (!script->isArray()) {
        err(QStringLiteral("qvctl power policy: the script is a JSON array of events"));
        return 2;
    }
    HelperPolicy policy(HelperMechanism::pmset, QStringLiteral("test"));
    int index = 0;
    for (const QJsonValue& value : script->toArray()) {
        const auto step = runPolicyEvent(policy, value);
        if (!step) {
            err(QStringLiteral("qvctl power policy: event %1: %2").arg(index).arg(step.error()));
            return 2;
        }
        const HelperStatus s = policy.status();
        printJson(qv::json::orderedObject({{QStringLiteral("action"), actionJson(*step)},
                                           {QStringLiteral("engaged"), s.engaged()},
                                           {QStringLiteral("reason"), s.reason().archiveName()},
                                           {QStringLiteral("code"), codeJson(s.reason())}}));
        ++index;
    }
    return 0;
}

}  // namespace

QJsonObject statusJson(const HelperStatus& s)
{
    return qv::json::orderedObject({{QStringLiteral("engaged"), s.engaged()},
                                    {QStringLiteral("reason"), s.reason().archiveName()},
                                    {QStringLiteral("code"), codeJson(s.reason())},
                                    {QStringLiteral("mechanism"), qv::rawString(s.mechanism())},
                                    {QStringLiteral("build"), s.build()}});
}

std::optional<HelperStatus> statusFromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const QJsonValue engaged = o.value(QStringLiteral("engaged"));
    const auto reason = qv::enumFromString<HelperReason::Kind>(o.value(QStringLiteral("reason")).toString());
    const auto mechanism = qv::enumFromString<HelperMechanism>(o.value(QStringLiteral("mechanism")).toString());
    const QJsonValue build = o.value(QStringLiteral("build"));
    const QJsonValue codeValue = o.value(QStringLiteral("code"));
    if (!json.isObject() || !engaged.isBool() || !reason || !mechanism || !build.isString())
        return std::nullopt;
    qint32 code = 0;
    if (*reason == HelperReason::Kind::mechanismRefused) {
        const auto c = integerOf(codeValue);
        if (!c || *c < std::numeric_limits<qint32>::min() || *c > std::numeric_limits<qint32>::max())
            return std::nullopt;
        code = qint32(*c);
    } else if (!codeValue.isNull() && !codeValue.isUndefined()) {
        return std::nullopt;
    }
    return HelperStatus(engaged.toBool(), HelperReason{*reason, code}, *mechanism, build.toString());
}

std::optional<BootTime> scriptTime(const QJsonValue& value)
{
    // Seconds, bounded well inside what the clock holds, so no lease or cool-down arithmetic overflows.
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > 1.0e9)
        return std::nullopt;
    return BootTime(std::chrono::nanoseconds(qint64(std::llround(seconds * 1.0e9))));
}

qv::Expected<std::optional<HelperPolicy::Action>, QString> runPolicyEvent(HelperPolicy& policy, const QJsonValue& value)
{
    using Result = std::optional<HelperPolicy::Action>;
    if (!value.isObject())
        return qv::Unexpected(QStringLiteral("not an object"));
    const QJsonObject e = value.toObject();
    const QString name = e.value(QStringLiteral("event")).toString();
    const auto time = [&]() { return scriptTime(e.value(QStringLiteral("at"))); };
    const auto connection = integerOf(e.value(QStringLiteral("connection")));
    if (name == QLatin1String("source")) {
        const auto source = qv::enumFromString<PowerSource>(e.value(QStringLiteral("source")).toString());
        const QJsonValue percentValue = e.value(QStringLiteral("batteryPercent"));
        const auto percent = integerOf(percentValue);
        if (!source || (!percentValue.isUndefined() && !percentValue.isNull() && !percent))
            return qv::Unexpected(QStringLiteral("source needs \"source\" and an integer \"batteryPercent\" or none"));
        return policy.sourceChanged(*source, percent);
    }
    if (name == QLatin1String("thermal")) {
        const auto state = integerOf(e.value(QStringLiteral("state")));
        const auto at = time();
        if (!state || *state < 0 || *state > 3 || !at)
            return qv::Unexpected(QStringLiteral("thermal needs \"state\" 0 to 3 and \"at\""));
        return policy.thermalChanged(ThermalState(*state), *at);
    }
    if (name == QLatin1String("request")) {
        const QJsonValue allow = e.value(QStringLiteral("allowBattery"));
        const auto floor = integerOf(e.value(QStringLiteral("batteryFloorPercent")));
        const auto lease = integerOf(e.value(QStringLiteral("leaseSeconds")));
        const auto at = time();
        if (!connection || !allow.isBool() || !floor || !lease || !at)
            return qv::Unexpected(QStringLiteral("request needs \"connection\", \"allowBattery\", "
                                                 "\"batteryFloorPercent\", \"leaseSeconds\" and \"at\""));
        return policy.requestArrived(*connection, KeepAwakeRequest(allow.toBool(), *floor, *lease), *at);
    }
    if (name == QLatin1String("withdraw") || name == QLatin1String("close")) {
        if (!connection)
            return qv::Unexpected(QStringLiteral("%1 needs \"connection\"").arg(name));
        return name == QLatin1String("close") ? policy.connectionClosed(*connection)
                                              : policy.requestWithdrawn(*connection);
    }
    if (name == QLatin1String("tick")) {
        const auto at = time();
        if (!at)
            return qv::Unexpected(QStringLiteral("tick needs \"at\""));
        return policy.tick(*at);
    }
    if (name == QLatin1String("engageFailed")) {
        const auto code = integerOf(e.value(QStringLiteral("code")));
        if (!code || *code < std::numeric_limits<qint32>::min() || *code > std::numeric_limits<qint32>::max())
            return qv::Unexpected(QStringLiteral("engageFailed needs a 32-bit \"code\""));
        policy.engageFailed(qint32(*code));
        return Result();
    }
    return qv::Unexpected(QStringLiteral("unknown event \"%1\"").arg(name));
}

namespace {

const Verb kPowerVerbs[] = {
    {"request",
     "encode JSON   the hex of the request's CBOR; JSON {\"allowBattery\",\"batteryFloorPercent\",\"leaseSeconds\"}\n"
     "decode HEX   the request as JSON",
     request},
    {"status",
     "encode JSON   the hex of the status's CBOR; JSON {\"engaged\",\"reason\",\"code\",\"mechanism\",\"build\"}\n"
     "decode HEX   the status as JSON, or \"undecodable\" (exit 1)",
     status},
    {"policy", "SCRIPT.json   one {\"action\",\"engaged\",\"reason\",\"code\"} per event", policy},
};

}  // namespace

Subcommand powerSubcommand()
{
    return {"power",
            "the power helper's records, policy, engine, logind lock, readings and daemon (formats: PowerCommands.cpp, "
            "PowerEngineCommands.cpp, PowerDaemonCommands.cpp)",
            {kPowerVerbs, powerEngineVerbs(), powerDaemonVerbs()}};
}

}  // namespace qvctl
