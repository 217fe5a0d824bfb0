#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"

#include "QuorvelleCore/Bus/NotificationCenter.h"

namespace qv {

bool PhoneCatalogRefresh::post(NotificationCenter& center)
{
    return center.post(notificationName, QString());
}

Subscription PhoneCatalogRefresh::observe(NotificationCenter& center, QObject* context, std::function<void()> handler)
{
    return center.observe(notificationName, context, [handler = std::move(handler)](const QString&) { handler(); });
}

}  // namespace qv
