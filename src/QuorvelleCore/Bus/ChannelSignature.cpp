#include "QuorvelleCore/Bus/ChannelSignature.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include "QuorvelleCore/Bus/NonceLedger.h"
#include "QuorvelleCore/Foundation/CryptoFunctions.h"
#include "QuorvelleCore/Foundation/SecureRandom.h"

namespace qv {
namespace {

bool representable(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return representable(v); });
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return representable(v); });
    }
    case QJsonValue::Undefined:
        return false;
    default:
        return true;
    }
}

/// The "ts" member as a signed 64-bit integer, a fractional number truncated toward zero.
std::optional<qint64> readTimestamp(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    if (const qint64 whole = value.toInteger(notWhole); whole != notWhole)
        return whole;
    const double d = std::trunc(value.toDouble());
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
        return std::nullopt;
    return qint64(d);
}

}  // namespace

std::optional<QString> ChannelSignature::makeNonce()
{
    char bytes[16];
    if (!secureRandomBytes(std::as_writable_bytes(std::span(bytes))))
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

qint64 ChannelSignature::timestamp(WallClock::time_point at)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    qint64 ms = ns / 1'000'000;
    const qint64 rest = ns % 1'000'000;
    if (rest >= 500'000)
        ++ms;
    else if (rest <= -500'000)
        --ms;
    return ms;
}

std::optional<QByteArray> ChannelSignature::canonicalForm(const QJsonObject& payload)
{
    // QJsonObject keeps its keys sorted and writes them in that order at every level.
    if (!representable(payload))
        return std::nullopt;
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

QByteArray ChannelSignature::message(const QString& name, const QString& nonce, qint64 timestamp,
                                     const QByteArray& canonical)
{
    return name.toUtf8() + '\n' + nonce.toUtf8() + '\n' + QByteArray::number(timestamp) + '\n' + canonical;
}

QByteArray ChannelSignature::code(const QByteArray& message) const
{
    const crypto::Functions* crypto = crypto::functions();
    if (!crypto)
        return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!crypto->hmac(crypto->sha256(), m_key.constData(), int(m_key.size()),
                      reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), out,
                      &length))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

std::optional<QJsonObject> ChannelSignature::sign(const QString& name, const QJsonObject& payload,
                                                  WallClock::time_point at, const QString& nonce) const
{
    if (payload.contains(nonceKey) || payload.contains(timestampKey) || payload.contains(macKey))
        return std::nullopt;
    const auto canonical = canonicalForm(payload);
    if (!canonical)
        return std::nullopt;
    const qint64 ts = timestamp(at);
    const QByteArray mac = code(message(name, nonce, ts, *canonical));
    if (mac.isEmpty())
        return std::nullopt;
    QJsonObject signedInfo = payload;
    signedInfo.insert(nonceKey, nonce);
    signedInfo.insert(timestampKey, ts);
    signedInfo.insert(macKey, QString::fromLatin1(mac.toHex()));
    return signedInfo;
}

Expected<ChannelSignature::Envelope, ChannelSignature::Rejection>
ChannelSignature::open(const std::optional<QJsonObject>& userInfo, WallClock::time_point at)
{
    if (!userInfo)
        return Unexpected(Rejection::notSigned);
    QJsonObject payload = *userInfo;
    const QJsonValue nonce = payload.take(nonceKey);
    const QJsonValue ts = payload.take(timestampKey);
    const QJsonValue mac = payload.take(macKey);
    if (nonce.isUndefined() || ts.isUndefined() || mac.isUndefined())
        return Unexpected(Rejection::notSigned);
    if (!nonce.isString() || nonce.toString().isEmpty())
        return Unexpected(Rejection::malformed);
    const auto timestamp = readTimestamp(ts);
    if (!timestamp)
        return Unexpected(Rejection::malformed);
    const auto code = mac.isString() ? data(mac.toString()) : std::nullopt;
    if (!code)
        return Unexpected(Rejection::malformed);
    auto canonical = canonicalForm(payload);
    if (!canonical)
        return Unexpected(Rejection::malformed);

    // In 128 bits: a hostile "ts" near the 64-bit limits must not overflow the nanosecond arithmetic.
    const __int128 sentNs = __int128(*timestamp) * 1'000'000;
    const __int128 nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    const __int128 distance = sentNs > nowNs ? sentNs - nowNs : nowNs - sentNs;
    if (distance > __int128(std::chrono::nanoseconds(tolerance).count()))
        return Unexpected(Rejection::stale);

    return Envelope{nonce.toString(), *timestamp, *code, std::move(*canonical), std::move(payload)};
}

bool ChannelSignature::authenticates(const QString& name, const Envelope& envelope) const
{
    const QByteArray expected = code(message(name, envelope.nonce, envelope.timestamp, envelope.canonical));
    return !expected.isEmpty() && envelope.mac.size() == expected.size()
           && crypto::sameBytes(envelope.mac.constData(), expected.constData(), size_t(expected.size()));
}

Expected<QJsonObject, ChannelSignature::Rejection> ChannelSignature::verify(const QString& name,
                                                                            const std::optional<QJsonObject>& userInfo,
                                                                            WallClock::time_point at,
                                                                            NonceLedger& ledger) const
{
    auto envelope = open(userInfo, at);
    if (!envelope)
        return Unexpected(envelope.error());
    if (!authenticates(name, *envelope))
        return Unexpected(Rejection::forged);
    if (!ledger.admit(envelope->nonce, at, replayWindow))
        return Unexpected(Rejection::replayed);
    return std::move(envelope->payload);
}

std::optional<QByteArray> ChannelSignature::data(QStringView hex)
{
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
    }
    return out;
}

}  // namespace qv
