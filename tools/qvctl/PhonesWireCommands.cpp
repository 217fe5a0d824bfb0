// qvctl phones codec|plan|partial-read: the PTP/MTP wire and the transfer planning from outside.
//   phones codec command OP [PARAM...]          the command container, lower-case hex bytes separated by spaces
//   phones codec string TEXT                    a PTP string's bytes, or "stringTooLong" (exit 1)
//   phones codec date TEXT                      the instant in UTC (ISO 8601), or "none"
//   phones codec partial-params HANDLE OFFSET LENGTH   the four parameters, in decimal
//   phones codec decode response|objectinfo|storageinfo|deviceinfo HEX   the record as JSON; "none" for bytes that
//                                               are no response, "truncated" for a dataset cut short (both exit 1)
//   phones plan SIZE [--supports CODES] [--whole-max N] [--piece-size N]
//                                               "whole", "refused" or "inPieces first=N pieces=K from=OFFSET
//                                               last=OFFSET+LENGTH" (no from/last without pieces)
//   phones partial-read OFFSET LENGTH --supports CODES   the operation code (0x…) or "none"
//   phones partial-read --reaches SIZE --supports CODES  true or false
// Numbers are decimal or hexadecimal after "0x"; CODES is a comma-separated list of them. A malformed command line
// exits 2.
#include <limits>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "PhonesCore/PTPCodec.h"
#include "PhonesCore/UploadPlan.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using WireCodec = qv::phonescore::PTPCodec;

// Decimal (a leading minus allowed when `min` is negative) or hexadecimal after "0x", within [min, max].
template <class T>
std::optional<T> wireNumber(const QString& text, T min = std::numeric_limits<T>::min(),
                            T max = std::numeric_limits<T>::max())
{
    bool ok = false;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        const quint64 v = text.size() > 2 ? text.sliced(2).toULongLong(&ok, 16) : 0;
        if (!ok || !std::in_range<T>(v) || T(v) < min || T(v) > max)
            return std::nullopt;
        return T(v);
    }
    if constexpr (std::is_signed_v<T>) {
        const qint64 v = text.toLongLong(&ok, 10);
        if (!ok || !std::in_range<T>(v) || T(v) < min || T(v) > max)
            return std::nullopt;
        return T(v);
    } else {
        if (text.startsWith(u'-') || text.startsWith(u'+'))
            return std::nullopt;
        const quint64 v = text.toULongLong(&ok, 10);
        if (!ok || !std::in_range<T>(v) || T(v) < min || T(v) > max)
            return std::nullopt;
        return T(v);
    }
}

std::optional<QSet<quint16>> wireCodes(const QString& text)
{
    QSet<quint16> codes;
    if (text.isEmpty())
        return codes;
    for (const QString& part : text.split(u',')) {
        const auto code = wireNumber<quint16>(part.trimmed());
        if (!code)
            return std::nullopt;
        codes.insert(*code);
    }
    return codes;
}

QString wireHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString wideText(quint64 v)
{
    return QString::number(v);
}

QJsonValue wideOptional(std::optional<quint64> v)
{
    return v ? QJsonValue(wideText(*v)) : QJsonValue();
}

int codecDecode(const QString& kind, const QString& hex)
{
    QString digits = hex;
    digits.remove(u' ');
    const QByteArray ascii = digits.toLatin1();
    if (ascii.size() % 2 != 0 || !std::all_of(ascii.begin(), ascii.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return wrongLine();
    const QByteArray bytes = QByteArray::fromHex(ascii);
    const auto truncated = [] {
        out(QStringLiteral("truncated"));
        return 1;
    };
    if (kind == u"response") {
        const auto r = WireCodec::response(bytes);
        if (!r) {
            out(QStringLiteral("none"));
            return 1;
        }
        QJsonArray params;
        for (const quint32 p : r->params)
            params.append(qint64(p));
        printJson(qv::json::orderedObject({{QStringLiteral("code"), r->code}, {QStringLiteral("params"), params}}));
        return 0;
    }
    if (kind == u"objectinfo") {
        const auto i = WireCodec::decodeObjectInfo(bytes);
        if (!i)
            return truncated();
        const auto size = i->size();
        printJson(qv::json::orderedObject({{QStringLiteral("storageID"), qint64(i->storageID)},
                                           {QStringLiteral("format"), i->format},
                                           {QStringLiteral("compressedSize"), qint64(i->compressedSize)},
                                           {QStringLiteral("parent"), qint64(i->parent)},
                                           {QStringLiteral("associationType"), i->associationType},
                                           {QStringLiteral("filename"), i->filename},
                                           {QStringLiteral("modificationDate"), i->modificationDate},
                                           {QStringLiteral("isFolder"), i->isFolder()},
                                           {QStringLiteral("size"), size ? QJsonValue(*size) : QJsonValue()}}));
        return 0;
    }
    if (kind == u"storageinfo") {
        const auto s = WireCodec::decodeStorageInfo(bytes);
        if (!s)
            return truncated();
        // 64-bit figures as decimal texts: a JSON number would round them.
        printJson(qv::json::orderedObject({{QStringLiteral("maxCapacity"), wideText(s->maxCapacity)},
                                           {QStringLiteral("freeSpace"), wideText(s->freeSpace)},
                                           {QStringLiteral("storageDescription"), s->storageDescription},
                                           {QStringLiteral("volumeLabel"), s->volumeLabel},
                                           {QStringLiteral("knownCapacity"), wideOptional(s->knownCapacity())},
                                           {QStringLiteral("knownFree"), wideOptional(s->knownFree())}}));
        return 0;
    }
    if (kind == u"deviceinfo") {
        const auto d = WireCodec::decodeDeviceInfo(bytes);
        if (!d)
            return truncated();
        QList<quint16> sorted(d->operations.begin(), d->operations.end());
        std::sort(sorted.begin(), sorted.end());
        QJsonArray operations;
        for (const quint16 op : sorted)
            operations.append(op);
        printJson(qv::json::orderedObject({{QStringLiteral("vendorExtensionID"), qint64(d->vendorExtensionID)},
                                           {QStringLiteral("vendorExtensionDesc"), d->vendorExtensionDesc},
                                           {QStringLiteral("operations"), operations},
                                           {QStringLiteral("isMTP"), d->isMTP()}}));
        return 0;
    }
    return wrongLine();
}

int codec(const QStringList& args)
{
    const QString verb = args.value(0);
    if (verb == u"command" && args.size() >= 2 && args.size() <= 2 + 64) {
        const auto op = wireNumber<quint16>(args[1]);
        QList<quint32> params;
        for (qsizetype i = 2; i < args.size(); ++i) {
            const auto p = wireNumber<quint32>(args[i]);
            if (!p)
                return wrongLine();
            params.append(*p);
        }
        if (!op)
            return wrongLine();
        out(wireHex(WireCodec::command(*op, params)));
        return 0;
    }
    if (verb == u"string" && args.size() == 2) {
        const auto bytes = WireCodec::encodeString(args[1]);
        if (!bytes) {
            out(QStringLiteral("stringTooLong"));
            return 1;
        }
        out(wireHex(*bytes));
        return 0;
    }
    if (verb == u"date" && args.size() == 2) {
        const auto date = WireCodec::decodeDate(args[1]);
        if (!date) {
            out(QStringLiteral("none"));
            return 0;
        }
        const qint64 ms = qv::toEpochMilliseconds(*date);
        out(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate));
        return 0;
    }
    if (verb == u"partial-params" && args.size() == 4) {
        const auto handle = wireNumber<quint32>(args[1]);
        const auto offset = wireNumber<quint64>(args[2]);
        const auto length = wireNumber<quint32>(args[3]);
        if (!handle || !offset || !length)
            return wrongLine();
        const auto p = WireCodec::partialParams(*handle, *offset, *length);
        out(QStringLiteral("%1 %2 %3 %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]));
        return 0;
    }
    if (verb == u"decode" && args.size() == 3)
        return codecDecode(args[1], args[2]);
    return wrongLine();
}

// Takes `--name VALUE` out of `args`; false when the option is there without a value.
bool takeWireOption(QStringList& args, const char* name, std::optional<QString>& value)
{
    const qsizetype at = args.indexOf(QString::fromLatin1(name));
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    value = args[at + 1];
    args.remove(at, 2);
    return true;
}

qv::phonescore::SupportsOperation wireSupports(const QSet<quint16>& codes)
{
    return [codes](quint16 code) { return codes.contains(code); };
}

int plan(QStringList args)
{
    std::optional<QString> supports, wholeMax, pieceSize;
    if (!takeWireOption(args, "--supports", supports) || !takeWireOption(args, "--whole-max", wholeMax)
        || !takeWireOption(args, "--piece-size", pieceSize) || args.size() != 1)
        return wrongLine();
    const auto size = wireNumber<qint64>(args[0]);
    const auto codes = wireCodes(supports.value_or(QString()));
    qv::phonescore::UploadLimits limits = qv::phonescore::UploadLimits::standard();
    const auto whole = wholeMax ? wireNumber<qint64>(*wholeMax) : std::optional<qint64>(limits.wholeMax);
    const auto piece = pieceSize ? wireNumber<quint32>(*pieceSize, 1) : std::optional<quint32>(limits.pieceSize);
    if (!size || !codes || !whole || !piece)
        return wrongLine();
    limits.wholeMax = *whole;
    limits.pieceSize = *piece;
    const auto made = qv::phonescore::UploadPlan::make(*size, limits, wireSupports(*codes));
    if (std::holds_alternative<qv::phonescore::UploadPlan::Whole>(made.value())) {
        out(QStringLiteral("whole"));
    } else if (std::holds_alternative<qv::phonescore::UploadPlan::Refused>(made.value())) {
        out(QStringLiteral("refused"));
    } else {
        const auto& p = std::get<qv::phonescore::UploadPlan::InPieces>(made.value());
        QString line = QStringLiteral("inPieces first=%1 pieces=%2").arg(p.first).arg(p.rest.size());
        if (!p.rest.isEmpty())
            line += QStringLiteral(" from=%1 last=%2+%3")
                        .arg(p.rest.first().offset)
                        .arg(p.rest.last().offset)
                        .arg(p.rest.last().length);
        out(line);
    }
    return 0;
}

int partialRead(QStringList args)
{
    std::optional<QString> supports, reaches;
    if (!takeWireOption(args, "--supports", supports) || !takeWireOption(args, "--reaches", reaches) || !supports)
        return wrongLine();
    const auto codes = wireCodes(*supports);
    if (!codes)
        return wrongLine();
    if (reaches) {
        const auto size = wireNumber<quint64>(*reaches);
        if (!size || !args.isEmpty())
            return wrongLine();
        out(qv::phonescore::PartialRead::reaches(*size, wireSupports(*codes)) ? QStringLiteral("true")
                                                                              : QStringLiteral("false"));
        return 0;
    }
    if (args.size() != 2)
        return wrongLine();
    const auto offset = wireNumber<quint64>(args[0]);
    const auto length = wireNumber<quint32>(args[1]);
    if (!offset || !length)
        return wrongLine();
    const auto op = qv::phonescore::PartialRead::operation(*offset, *length, wireSupports(*codes));
    out(op ? QStringLiteral("0x") + QString::number(*op, 16) : QStringLiteral("none"));
    return 0;
}

}  // namespace

namespace {

const Verb kPhonesWireVerbs[] = {
    {"codec",
     "command OP [PARAM...] | string TEXT | date TEXT | partial-params HANDLE OFFSET LENGTH\n"
     "decode response|objectinfo|storageinfo|deviceinfo HEX   the PTP/MTP wire",
     codec},
    {"plan", "SIZE [--supports CODES] [--whole-max N] [--piece-size N]   how a file goes up to a phone",
     [](const QStringList& args) { return plan(args); }},
    {"partial-read", "OFFSET LENGTH --supports CODES | --reaches SIZE --supports CODES   the partial read's request",
     [](const QStringList& args) { return partialRead(args); }},
};

}  // namespace

VerbTable phonesWireVerbs()
{
    return kPhonesWireVerbs;
}

}  // namespace qvctl
