#include "QuorvelleCore/Bus/SignedChannel.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/NonceLedger.h"
#include "QuorvelleCore/Bus/NotificationCenter.h"
#include "QuorvelleCore/Bus/SessionTokenSource.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"

namespace qv {

using Rejection = ChannelSignature::Rejection;

SignedChannel::SignedChannel(std::shared_ptr<SessionTokenSource> tokens, std::shared_ptr<NotificationCenter> center,
                             WallNow wallNow, SteadyNow steadyNow)
    : m_tokens(std::move(tokens)), m_center(std::move(center)), m_throttle(std::make_shared<LogThrottle>()),
      m_wallNow(std::move(wallNow)), m_steadyNow(std::move(steadyNow))
{
}

SignedChannel SignedChannel::rerur()
{
    static const SignedChannel channel(SessionTokenSource::keychain(), BusNotificationCenter::session());
    return channel;
}

SignedChannel SignedChannel::fixed(std::optional<SessionToken> token, std::shared_ptr<NotificationCenter> center)
{
    return SignedChannel(SessionTokenSource::fixed(std::move(token)), std::move(center));
}

QString SignedChannel::reasonText(Rejection reason)
{
    switch (reason) {
    case Rejection::notSigned:
        return QStringLiteral("sem assinatura");
    case Rejection::malformed:
        return QStringLiteral("assinatura malformada");
    case Rejection::stale:
        return QStringLiteral("relógio fora da tolerância");
    case Rejection::forged:
        return QStringLiteral("MAC não confere");
    case Rejection::replayed:
        return QStringLiteral("nonce repetido");
    }
    return {};
}

std::optional<QJsonObject> SignedChannel::sign(const QString& name, const QJsonObject& payload, Moment at) const
{
    auto token = m_tokens->current(at.steady);
    if (!token)
        token = m_tokens->refresh(at.steady);
    if (!token) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: sem token de sessão, aviso não postado").arg(name);
        return std::nullopt;
    }
    const auto nonce = ChannelSignature::makeNonce();
    auto signedInfo = nonce ? ChannelSignature(*token).sign(name, payload, at.wall, *nonce) : std::nullopt;
    if (!signedInfo) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: carga que não se assina, aviso não postado").arg(name);
        return std::nullopt;
    }
    return signedInfo;
}

bool SignedChannel::post(const QString& name, const QJsonObject& payload) const
{
    const auto signedInfo = sign(name, payload, now());
    if (!signedInfo)
        return false;
    const QByteArray body = QJsonDocument(*signedInfo).toJson(QJsonDocument::Compact);
    if (body.size() > maximumBodySize) {
        // Receivers would drop it as malformed.
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: carga que não se assina, aviso não postado").arg(name);
        return false;
    }
    return m_center->post(name, QString::fromUtf8(body));
}

Subscription SignedChannel::observe(const QString& name, QObject* context,
                                    std::function<void(const QJsonObject&)> handler) const
{
    auto ledger = std::make_shared<NonceLedger>();
    return m_center->observe(name, context,
                             [channel = *this, name, ledger, handler = std::move(handler)](const QString& body) {
                                 if (auto payload = channel.verifyBody(name, body, channel.now(), *ledger))
                                     handler(*payload);
                             });
}

std::optional<QJsonObject> SignedChannel::verifyBody(const QString& name, const QString& userInfoJson, Moment at,
                                                     NonceLedger& ledger) const
{
    if (userInfoJson.isEmpty())
        return verify(name, std::nullopt, at, ledger);
    // Every UTF-16 unit takes at least one UTF-8 byte: a body too long in units is too long in bytes, and is
    // refused before a sender can make this process convert all of it.
    const QByteArray body = userInfoJson.size() > maximumBodySize ? QByteArray() : userInfoJson.toUtf8();
    QJsonParseError error{};
    const QJsonDocument document =
        body.isEmpty() || body.size() > maximumBodySize ? QJsonDocument() : QJsonDocument::fromJson(body, &error);
    if (!document.isObject()) {
        discard(name, Rejection::malformed, at.steady);
        return std::nullopt;
    }
    return verify(name, document.object(), at, ledger);
}

std::optional<QJsonObject> SignedChannel::verify(const QString& name, const std::optional<QJsonObject>& userInfo,
                                                 Moment at, NonceLedger& ledger) const
{
    auto envelope = ChannelSignature::open(userInfo, at.wall);
    if (!envelope) {
        discard(name, envelope.error(), at.steady);
        return std::nullopt;
    }
    const auto token = m_tokens->current(at.steady);
    if (!token) {
        discard(name, std::nullopt, at.steady);
        return std::nullopt;
    }
    if (ChannelSignature(*token).authenticates(name, *envelope))
        return admit(name, *envelope, at, ledger);
    // The agent may have rotated the key since it was cached: read it once more.
    const auto fresh = m_tokens->refresh(at.steady);
    if (!fresh || *fresh == *token || !ChannelSignature(*fresh).authenticates(name, *envelope)) {
        discard(name, Rejection::forged, at.steady);
        return std::nullopt;
    }
    return admit(name, *envelope, at, ledger);
}

std::optional<QJsonObject> SignedChannel::admit(const QString& name, const ChannelSignature::Envelope& envelope,
                                                Moment at, NonceLedger& ledger) const
{
    if (!ledger.admit(envelope.nonce, at.wall, ChannelSignature::replayWindow)) {
        discard(name, Rejection::replayed, at.steady);
        return std::nullopt;
    }
    return envelope.payload;
}

void SignedChannel::discard(const QString& name, std::optional<Rejection> reason, SteadyClock::time_point at) const
{
    const QString text = reason ? reasonText(*reason) : QStringLiteral("sem token de sessão");
    const auto held = m_throttle->admit(name + QLatin1Char('|') + text, at);
    if (!held)
        return;
    qCCritical(lcSecurity).noquote()
        << QStringLiteral("canal %1: aviso descartado — %2%3").arg(name, text, LogThrottle::heldBackSuffix(*held));
}

int SignedChannel::suppressedDiscards() const
{
    return m_throttle->suppressed();
}

}  // namespace qv
