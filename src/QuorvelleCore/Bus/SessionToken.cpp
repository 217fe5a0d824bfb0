#include "QuorvelleCore/Bus/SessionToken.h"

#include "QuorvelleCore/Foundation/CryptoFunctions.h"
#include "QuorvelleCore/Foundation/SecureRandom.h"

namespace qv {

std::optional<SessionToken> SessionToken::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != byteCount)
        return std::nullopt;
    return SessionToken(bytes);
}

std::optional<SessionToken> SessionToken::random()
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    if (!secureRandomBytes(std::as_writable_bytes(std::span(bytes.data(), size_t(bytes.size())))))
        return std::nullopt;
    return SessionToken(std::move(bytes));
}

bool SessionToken::operator==(const SessionToken& other) const
{
    return m_bytes.size() == other.m_bytes.size()
           && crypto::sameBytes(m_bytes.constData(), other.m_bytes.constData(), size_t(m_bytes.size()));
}

}  // namespace qv
