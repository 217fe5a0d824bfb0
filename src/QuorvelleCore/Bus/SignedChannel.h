#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Bus/ChannelSignature.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"

class QObject;

namespace qv {

class LogThrottle;
class NonceLedger;
class NotificationCenter;
class SessionTokenSource;

/// The one way the suite's processes notify each other: payloads are signed with the session key and
/// posted; received notifications reach the handler only when they are fresh, authentic and not
/// replayed. Refusals are logged ("security"), at most one line per name and reason every 5 s. On a
/// signature mismatch the key is reread once, so messages keep flowing right after the agent rotated it.
/// A value type: copies share the token source, the throttle and the transport.
class SignedChannel final {
public:
    /// Bodies larger than this are dropped as malformed.
    static constexpr qsizetype maximumBodySize = 64 * 1024;

    /// The two clocks of a check: "ts" crosses processes and is judged on the wall clock; the token
    /// cache and the log throttle run on the steady clock.
    struct Moment {
        WallClock::time_point wall;
        SteadyClock::time_point steady;
    };

    SignedChannel(std::shared_ptr<SessionTokenSource> tokens, std::shared_ptr<NotificationCenter> center,
                  WallNow wallNow = systemWallNow(), SteadyNow steadyNow = systemSteadyNow());

    /// The process's channel: the key file through `SessionTokenSource::keychain()`, over the session bus.
    static SignedChannel rerur();
    /// A channel whose key never changes and reads no key file.
    static SignedChannel fixed(std::optional<SessionToken> token, std::shared_ptr<NotificationCenter> center);

    /// Signs with the current time and posts. False when nothing was posted (logged).
    bool post(const QString& name, const QJsonObject& payload) const;
    /// Calls `handler` with each verified payload of `name` on `context`'s thread, with a nonce ledger
    /// of its own. Call from `context`'s thread.
    Subscription observe(const QString& name, QObject* context, std::function<void(const QJsonObject&)> handler) const;

    /// The signed user information, or nothing (logged).
    std::optional<QJsonObject> sign(const QString& name, const QJsonObject& payload, Moment at) const;
    /// The payload of verified user information, or nothing (logged, throttled).
    std::optional<QJsonObject> verify(const QString& name, const std::optional<QJsonObject>& userInfo, Moment at,
                                      NonceLedger& ledger) const;
    /// As `verify`, for user information as it travels: JSON text; empty text means none was sent.
    std::optional<QJsonObject> verifyBody(const QString& name, const QString& userInfoJson, Moment at,
                                          NonceLedger& ledger) const;

    /// Discard lines held back by the throttle so far.
    int suppressedDiscards() const;

    Moment now() const { return {m_wallNow(), m_steadyNow()}; }
    const std::shared_ptr<SessionTokenSource>& tokens() const { return m_tokens; }
    const std::shared_ptr<NotificationCenter>& center() const { return m_center; }

    /// The reason words of the discard lines.
    static QString reasonText(ChannelSignature::Rejection reason);

private:
    void discard(const QString& name, std::optional<ChannelSignature::Rejection> reason,
                 SteadyClock::time_point at) const;
    std::optional<QJsonObject> admit(const QString& name, const ChannelSignature::Envelope& envelope, Moment at,
                                     NonceLedger& ledger) const;

    std::shared_ptr<SessionTokenSource> m_tokens;
    std::shared_ptr<NotificationCenter> m_center;
    std::shared_ptr<LogThrottle> m_throttle;
    WallNow m_wallNow;
    SteadyNow m_steadyNow;
};

}  // namespace qv
