#include "QuorvelleCore/Bus/SessionTokenSource.h"

namespace qv {

using namespace std::chrono_literals;

SessionTokenSource::SessionTokenSource(Duration ttl, Duration refusalBackoff, Duration refreshInterval, Reader reader,
                                       Stamper stamper)
    : m_ttl(ttl), m_refusalBackoff(refusalBackoff), m_refreshInterval(refreshInterval), m_reader(std::move(reader)),
      m_stamper(std::move(stamper))
{
}

std::shared_ptr<SessionTokenSource> SessionTokenSource::keyFile()
{
    return std::make_shared<SessionTokenSource>(
        std::chrono::duration_cast<Duration>(1s), std::chrono::duration_cast<Duration>(30s),
        std::chrono::duration_cast<Duration>(200ms), [] { return SessionKeychain::read(); },
        [] { return SessionKeychain::stamp(); });
}

std::shared_ptr<SessionTokenSource> SessionTokenSource::keychain()
{
    static const auto source = keyFile();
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

SessionTokenSource::Stamp SessionTokenSource::stampNow() const
{
    return m_stamper ? m_stamper() : std::nullopt;
}

std::optional<SessionToken> SessionTokenSource::current(SteadyClock::time_point now)
{
    const auto cache = cached();
    Stamp stamp = stampNow();
    if (cache && now - cache->readAt < cache->validFor && cache->stamp == stamp)
        return cache->reading.token();
    return readAfresh(now, std::move(stamp));
}

std::optional<SessionToken> SessionTokenSource::refresh(SteadyClock::time_point now)
{
    const auto cache = cached();
    Stamp stamp = stampNow();
    // A replaced file is read whatever the intervals say: it holds the key others sign with now.
    if (cache && cache->stamp == stamp) {
        const auto age = now - cache->readAt;
        if (age < m_refreshInterval)
            return cache->reading.token();
        if (cache->reading.kind == SessionKeychain::Reading::Kind::refused && age < cache->validFor)
            return std::nullopt;
    }
    return readAfresh(now, std::move(stamp));
}

std::optional<SessionToken> SessionTokenSource::reload(SteadyClock::time_point now)
{
    return readAfresh(now, stampNow());
}

std::optional<SessionToken> SessionTokenSource::readAfresh(SteadyClock::time_point now, Stamp stamp)
{
    // The stamp is taken before the reading: a file replaced in between reads again next time.
    auto reading = m_reader();
    const Duration validFor = reading.kind == SessionKeychain::Reading::Kind::refused ? m_refusalBackoff : m_ttl;
    auto token = reading.token();
    std::lock_guard lock(m_lock);
    m_cache = Cached{std::move(reading), now, validFor, std::move(stamp)};
    return token;
}

}  // namespace qv
