// qvctl phones: the phones contract between the agent and the phone file-domain process.
//   phones dto encode JSON    the item record's CBOR in hex
//   phones dto decode HEX     the record as JSON, or "no record" (exit 1) with the reason on stderr
//   phones error-code N       the code's case, or "none" (exit 1)
// Record JSON: {"id","parentID","name": text, "isFolder": Bool, "size": number or decimal text (64 bits),
// "modified","created": seconds since 2001-01-01, "capabilities": number}.
#include <cmath>
#include <limits>

#include <QJsonObject>

#include "Commands.h"
#include "PhonesXPC/PhoneErrorCode.h"
#include "PhonesXPC/PhoneItemDTO.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

// Integers a JSON number holds exactly.
constexpr double kContractExactInteger = 9007199254740992.0;

QString contractText(const QJsonObject& o, const char* key, bool required)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return {};
    if (!v.isString())
        bad(QStringLiteral("dto encode: \"%1\" must be text").arg(QLatin1String(key)));
    return v.toString();
}

qint64 contractInteger(const QJsonValue& v, const char* key, qint64 lo)
{
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok, 10);
        if (!ok || n < lo)
            bad(QStringLiteral("dto encode: \"%1\" is no 64-bit integer from %2").arg(QLatin1String(key)).arg(lo));
        return n;
    }
    const double d = number(v, -kContractExactInteger, kContractExactInteger, key);
    if (d != std::trunc(d) || d < double(lo))
        bad(QStringLiteral("dto encode: \"%1\" is no integer from %2").arg(QLatin1String(key)).arg(lo));
    return qint64(d);
}

std::optional<qv::WallClock::time_point> contractDate(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return std::nullopt;
    const double seconds = number(v, std::numeric_limits<double>::max(), key);
    const auto date = qv::fromReferenceSeconds(seconds);
    if (!date)
        bad(QStringLiteral("dto encode: \"%1\" is outside the dates a time point holds").arg(QLatin1String(key)));
    return date;
}

int phonesDtoEncode(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const QJsonValue json = parsed(args[0]);
    if (!json.isObject())
        bad(QStringLiteral("dto encode: the record must be a JSON object"));
    const QJsonObject o = json.toObject();
    const QJsonValue folder = o.value(QLatin1String("isFolder"));
    if (!folder.isUndefined() && !folder.isBool())
        bad(QStringLiteral("dto encode: \"isFolder\" must be true or false"));
    std::optional<qint64> size;
    if (const QJsonValue v = o.value(QLatin1String("size")); !v.isUndefined())
        size = contractInteger(v, "size", 0);
    const qint64 capabilities = o.contains(QLatin1String("capabilities"))
                                    ? contractInteger(o.value(QLatin1String("capabilities")), "capabilities",
                                                      std::numeric_limits<qint64>::min())
                                    : 0;
    const qv::phonesxpc::PhoneItemDTO record(contractText(o, "id", true), contractText(o, "parentID", true),
                                             contractText(o, "name", true), folder.toBool(false), size,
                                             contractDate(o, "modified"), contractDate(o, "created"), capabilities);
    out(QString::fromLatin1(record.toCbor().toCborValue().toCbor().toHex()));
    return 0;
}

int phonesDtoDecode(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const QString hex = args[0];
    // fromHex passes over anything that is no digit; a line with such text is wrong, not a shorter record.
    const bool isHex = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](QChar c) {
                           return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                       });
    if (!isHex)
        bad(QStringLiteral("dto decode: \"%1\" is no even run of hexadecimal digits").arg(hex.left(80)));
    const auto record = qv::phonesxpc::PhoneItemDTO::fromCborBytes(QByteArray::fromHex(hex.toLatin1()));
    if (!record) {
        out(QStringLiteral("no record"));
        err(record.error());
        return 1;
    }
    QList<std::pair<QString, QJsonValue>> fields{{QStringLiteral("id"), record->id()},
                                                 {QStringLiteral("parentID"), record->parentID()},
                                                 {QStringLiteral("name"), record->name()},
                                                 {QStringLiteral("isFolder"), record->isFolder()}};
    if (const auto size = record->size()) {
        fields.append({QStringLiteral("size"), double(*size) <= kContractExactInteger
                                                   ? QJsonValue(double(*size))
                                                   : QJsonValue(QString::number(*size))});
    }
    if (const auto modified = record->modified())
        fields.append({QStringLiteral("modified"), qv::toReferenceSeconds(*modified)});
    if (const auto created = record->created())
        fields.append({QStringLiteral("created"), qv::toReferenceSeconds(*created)});
    const qint64 capabilities = record->capabilitiesRawValue();
    fields.append({QStringLiteral("capabilities"), std::abs(double(capabilities)) <= kContractExactInteger
                                                       ? QJsonValue(double(capabilities))
                                                       : QJsonValue(QString::number(capabilities))});
    printJson(qv::json::orderedObject(fields));
    return 0;
}

int phonesErrorCode(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const qint64 raw =
        integerArgument(args[0], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), "the code");
    const auto code = qv::phonesxpc::phoneErrorCodeFromRaw(raw);
    out(code ? qv::rawString(*code) : QStringLiteral("none"));
    return code ? 0 : 1;
}

const Verb kPhonesContractVerbs[] = {
    {"dto encode", "JSON   the phone item record's CBOR in hex", phonesDtoEncode},
    {"dto decode", "HEX   the record as JSON, or \"no record\"", phonesDtoDecode},
    {"error-code", "N   the contract's error case of a code, or \"none\"", phonesErrorCode},
};

}  // namespace

VerbTable phonesContractVerbs()
{
    return kPhonesContractVerbs;
}

}  // namespace qvctl
