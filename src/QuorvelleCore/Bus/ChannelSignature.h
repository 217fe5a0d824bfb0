#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

class NonceLedger;

/// The signed-message format of the suite's notifications. The user information carries the payload
/// plus "nonce" (32 lower-case hex digits), "ts" (wall-clock epoch milliseconds) and "mac" (64 lower-case
/// hex digits of HMAC-SHA256 under the session key) over
///     name LF nonce LF ts(decimal) LF canonical-json(payload)
/// where the canonical form is compact JSON with the keys of every object in ascending order.
class ChannelSignature final {
public:
    static inline const QString nonceKey = QStringLiteral("nonce");
    static inline const QString timestampKey = QStringLiteral("ts");
    static inline const QString macKey = QStringLiteral("mac");
    /// Largest distance between "ts" and the receiver's clock, either way.
    static constexpr std::chrono::milliseconds tolerance{30'000};
    /// How long a ledger remembers a nonce.
    static constexpr std::chrono::milliseconds replayWindow{60'000};

    /// Why a received message was refused, in the order the checks run.
    enum class Rejection { notSigned, malformed, stale, forged, replayed };

    /// An opened message, not yet authenticated.
    struct Envelope {
        QString nonce;
        qint64 timestamp = 0;
        QByteArray mac;
        QByteArray canonical;
        QJsonObject payload;
    };

    explicit ChannelSignature(const SessionToken& token) : m_key(token.bytes()) {}

    /// 16 random bytes as 32 lower-case hex digits; nothing only when the random source fails.
    static std::optional<QString> makeNonce();

    /// The signed user information, or nothing when the payload uses a reserved key or holds a value
    /// JSON cannot carry (a non-finite number).
    std::optional<QJsonObject> sign(const QString& name, const QJsonObject& payload, WallClock::time_point at,
                                    const QString& nonce) const;

    /// Opens received user information (nothing = none was received) and checks its age at `at`.
    static Expected<Envelope, Rejection> open(const std::optional<QJsonObject>& userInfo, WallClock::time_point at);

    /// Whether the envelope's code matches the message under this key (constant-time comparison).
    bool authenticates(const QString& name, const Envelope& envelope) const;

    /// Opens, authenticates and admits the nonce: the whole check in one call.
    Expected<QJsonObject, Rejection> verify(const QString& name, const std::optional<QJsonObject>& userInfo,
                                            WallClock::time_point at, NonceLedger& ledger) const;

    /// Hex text (either case) to bytes; nothing for empty, odd-length or non-hex text.
    static std::optional<QByteArray> data(QStringView hex);
    /// Compact JSON with sorted keys; nothing when a value is not representable.
    static std::optional<QByteArray> canonicalForm(const QJsonObject& payload);
    /// Signing time as epoch milliseconds, rounded to nearest with halves away from zero.
    static qint64 timestamp(WallClock::time_point at);
    /// The bytes the code covers.
    static QByteArray message(const QString& name, const QString& nonce, qint64 timestamp, const QByteArray& canonical);

private:
    QByteArray code(const QByteArray& message) const;

    QByteArray m_key;
};

}  // namespace qv
