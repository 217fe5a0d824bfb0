#pragma once

#include <functional>

#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

class QObject;

namespace qv {

class NotificationCenter;

/// The explorer's unsigned request that the agent refresh its phone catalogues: a bare name with no
/// payload. Unsigned because it carries nothing and asks only for a harmless refresh.
class PhoneCatalogRefresh final {
public:
    static inline const QString notificationName = QStringLiteral("app.quorvelle.phones.refresh-catalog");

    static bool post(NotificationCenter& center);
    static Subscription observe(NotificationCenter& center, QObject* context, std::function<void()> handler);
};

}  // namespace qv
