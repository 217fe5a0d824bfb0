#pragma once

#include <functional>

#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

class QObject;

namespace qv {

/// A per-user broadcast of named notifications whose user information travels as JSON text. Anyone of
/// the same user can post, so everything received must be verified (SignedChannel does).
class NotificationCenter {
public:
    using Handler = std::function<void(const QString& userInfoJson)>;

    NotificationCenter() = default;
    virtual ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Delivers to every observer of `name`, this process's included. False when nothing could be sent
    /// (already logged).
    virtual bool post(const QString& name, const QString& userInfoJson) = 0;
    /// Calls `handler` on `context`'s thread for each notification of `name` until the subscription ends
    /// or `context` is destroyed. Call from `context`'s thread.
    virtual Subscription observe(const QString& name, QObject* context, Handler handler) = 0;
};

}  // namespace qv
