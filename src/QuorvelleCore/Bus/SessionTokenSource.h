#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

/// The process's cache of the session key. A reading is reused while it is valid (`ttl`, or
/// `refusalBackoff` after a refusal) and, when the source has a stamper, only while the key file's stamp
/// is the one taken with it: a replaced key is read at once, so a message is signed and checked with the
/// key on disk at that moment. A forced refresh after a signature mismatch rereads unless the last
/// reading is younger than `refreshInterval` or a refusal is still backing off (and the file has not
/// changed since). All intervals run on the steady clock. Thread-safe; reader and stamper run outside
/// the lock.
class SessionTokenSource final {
public:
    using Reader = std::function<SessionKeychain::Reading()>;
    using Stamper = std::function<std::optional<SessionKeychain::Stamp>()>;
    using Duration = SteadyClock::duration;
    static constexpr Duration forever = Duration::max();

    SessionTokenSource(Duration ttl, Duration refusalBackoff, Duration refreshInterval, Reader reader,
                       Stamper stamper = {});
    SessionTokenSource(Duration ttl, Duration refreshInterval, Reader reader)
        : SessionTokenSource(ttl, ttl, refreshInterval, std::move(reader))
    {
    }

    /// A new cache of the key file: ttl 1 s, refusal backoff 30 s, refresh interval 0.2 s, reread
    /// whenever the file's stamp changed.
    static std::shared_ptr<SessionTokenSource> keyFile();
    /// The process's one `keyFile()` cache.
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
    using Stamp = std::optional<SessionKeychain::Stamp>;
    struct Cached {
        SessionKeychain::Reading reading;
        SteadyClock::time_point readAt;
        Duration validFor;
        Stamp stamp;
    };

    std::optional<Cached> cached() const;
    Stamp stampNow() const;
    std::optional<SessionToken> readAfresh(SteadyClock::time_point now, Stamp stamp);

    const Duration m_ttl;
    const Duration m_refusalBackoff;
    const Duration m_refreshInterval;
    const Reader m_reader;
    const Stamper m_stamper;
    mutable std::mutex m_lock;
    std::optional<Cached> m_cache;
};

}  // namespace qv
