#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

/// The process's cache of the session key. A reading is reused while it is valid (`ttl`, or
/// `refusalBackoff` after a refusal); a forced refresh after a signature mismatch rereads unless the last
/// reading is younger than `refreshInterval` or a refusal is still backing off. All intervals run on
/// the steady clock. Thread-safe; the reader runs outside the lock.
class SessionTokenSource final {
public:
    using Reader = std::function<SessionKeychain::Reading()>;
    using Duration = SteadyClock::duration;
    static constexpr Duration forever = Duration::max();

    SessionTokenSource(Duration ttl, Duration refusalBackoff, Duration refreshInterval, Reader reader);
    SessionTokenSource(Duration ttl, Duration refreshInterval, Reader reader)
        : SessionTokenSource(ttl, ttl, refreshInterval, std::move(reader))
    {
    }

    /// Reads the key file: ttl 1 s, refusal backoff 30 s, refresh interval 0.2 s. One per process.
    static std::shared_ptr<SessionTokenSource> keychain();
    /// Always the given token (or `missing`), never expiring; touches no key file.
    static std::shared_ptr<SessionTokenSource> fixed(std::optional<SessionToken> token);

    /// The token to use now: the cached one while valid, else a fresh reading.
    std::optional<SessionToken> current(SteadyClock::time_point now);
    /// After a mismatch or when `current` gave none: rereads unless the cache is very fresh or a
    /// refusal is backing off.
    std::optional<SessionToken> refresh(SteadyClock::time_point now);
    /// Rereads unconditionally, for the moment the key is known to have just been replaced (the agent
    /// has just started and rotated it).
    std::optional<SessionToken> reload(SteadyClock::time_point now);

    Duration ttl() const { return m_ttl; }
    Duration refusalBackoff() const { return m_refusalBackoff; }
    Duration refreshInterval() const { return m_refreshInterval; }

private:
    struct Cached {
        SessionKeychain::Reading reading;
        SteadyClock::time_point readAt;
        Duration validFor;
    };

    std::optional<Cached> cached() const;
    std::optional<SessionToken> readAfresh(SteadyClock::time_point now);

    const Duration m_ttl;
    const Duration m_refusalBackoff;
    const Duration m_refreshInterval;
    const Reader m_reader;
    mutable std::mutex m_lock;
    std::optional<Cached> m_cache;
};

}  // namespace qv
