#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include <QString>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

/// The nonces one observation has admitted recently. Entries leave only by age; an entry stamped
/// ahead of the current time (the wall clock went back) stays. Thread-safe: two deliveries of one
/// nonce admit exactly one.
class NonceLedger final {
public:
    /// True when the nonce is new (and now recorded); false when admitted within `window`.
    bool admit(const QString& nonce, WallClock::time_point now, std::chrono::milliseconds window);
    qsizetype size() const;

private:
    mutable std::mutex m_lock;
    std::map<QString, WallClock::time_point> m_seen;
};

}  // namespace qv
