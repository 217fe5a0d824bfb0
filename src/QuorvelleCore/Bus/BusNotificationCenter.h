#pragma once

#include <memory>

#include "QuorvelleCore/Bus/NotificationCenter.h"

namespace qv {

/// Notifications as the session-bus signal app.quorvelle.Suite1.Notify(s name, s userInfoJson) on the
/// path /app/quorvelle/Suite, broadcast to every connection of the user (the sender's own included).
class BusNotificationCenter final : public NotificationCenter {
public:
    static inline const QString path = QStringLiteral("/app/quorvelle/Suite");
    static inline const QString interface = QStringLiteral("app.quorvelle.Suite1");
    static inline const QString member = QStringLiteral("Notify");

    /// The process's center on its session bus.
    static std::shared_ptr<BusNotificationCenter> session();

    bool post(const QString& name, const QString& userInfoJson) override;
    Subscription observe(const QString& name, QObject* context, Handler handler) override;

    /// One round trip to the bus daemon: what this process sent or subscribed before has then reached
    /// it. For short-lived tools before they exit, and before announcing that an observation is live.
    bool sync();
};

}  // namespace qv
