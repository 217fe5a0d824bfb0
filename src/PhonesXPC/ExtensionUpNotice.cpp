#include "PhonesXPC/ExtensionUpNotice.h"

#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/NotificationCenter.h"

namespace qv::phonesxpc {

bool ExtensionUpNotice::post(qv::NotificationCenter& center)
{
    return center.post(PhonesXPCInterface::extensionUpNotificationText(), QString());
}

qv::Subscription ExtensionUpNotice::observe(qv::NotificationCenter& center, QObject* context,
                                            std::function<void()> handler)
{
    return center.observe(PhonesXPCInterface::extensionUpNotificationText(), context,
                          [handler = std::move(handler)](const QString&) { handler(); });
}

}  // namespace qv::phonesxpc
