#pragma once

#include <list>
#include <memory>
#include <mutex>

#include <QPointer>

#include "QuorvelleCore/Bus/NotificationCenter.h"

namespace qv {

/// The in-process double of the session-bus notifications: posts reach this object's observers only,
/// always queued to the observer's thread, as a bus delivery would be.
class LocalNotificationCenter final : public NotificationCenter {
public:
    LocalNotificationCenter();
    ~LocalNotificationCenter() override;

    bool post(const QString& name, const QString& userInfoJson) override;
    Subscription observe(const QString& name, QObject* context, Handler handler) override;

    /// Every notification posted so far, as (name, user information).
    QList<std::pair<QString, QString>> posted() const;

private:
    struct Observer;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace qv
