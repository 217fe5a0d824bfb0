#include "QuorvelleCore/Bus/SessionTokenSource.h"

namespace qv {

using namespace std::chrono_literals;

SessionTokenSource::SessionTokenSource(Duration ttl, Duration refusalBackoff, Duration refreshInterval, Reader reader)
    : m_ttl(ttl), m_refusalBackoff(refusalBackoff), m_refreshInterval(refreshInterval), m_reader(std::move(reader))
{
}

std::shared_ptr<SessionTokenSource> SessionTokenSource::keychain()
{
    static const auto source = std::make_shared<SessionTokenSource>(
        std::chrono::duration_cast<Duration>(1s), std::chrono::duration_cast<Duration>(30s),
        std::chrono::duration_cast<Duration>(200ms), [] { return SessionKeychain::read(); });
    return source;
}

std::shared_ptr<SessionTokenSource> SessionTokenSource::fixed(std::optional<SessionToken> token)
{
    const auto reading = token ? SessionKeychain::Reading::withToken(*token) : SessionKeychain::Reading::missing();
    return std::make_shared<SessionTokenSource>(forever, forever, Duration::zero(), [reading] { return reading; });
}

std::optional<SessionTokenSource::Cached> SessionTokenSource::cached() const
{
    std::lock_guard lock(m_lock);
    return m_cache;
}

std::optional<SessionToken> SessionTokenSource::current(SteadyClock::time_point now)
{
    if (const auto cache = cached(); cache && now - cache->readAt < cache->validFor)
        return cache->reading.token();
    return readAfresh(now);
}

std::optional<SessionToken> SessionTokenSource::refresh(SteadyClock::time_point now)
{
    if (const auto cache = cached()) {
        const auto age = now - cache->readAt;
        if (age < m_refreshInterval)
            return cache->reading.token();
        if (cache->reading.kind == SessionKeychain::Reading::Kind::refused && age < cache->validFor)
            return std::nullopt;
    }
    return readAfresh(now);
}

std::optional<SessionToken> SessionTokenSource::reload(SteadyClock::time_point now)
{
    return readAfresh(now);
}

std::optional<SessionToken> SessionTokenSource::readAfresh(SteadyClock::time_point now)
{
    auto reading = m_reader();
    const Duration validFor = reading.kind == SessionKeychain::Reading::Kind::refused ? m_refusalBackoff : m_ttl;
    auto token = reading.token();
    std::lock_guard lock(m_lock);
    m_cache = Cached{std::move(reading), now, validFor};
    return token;
}

}  // namespace qv
