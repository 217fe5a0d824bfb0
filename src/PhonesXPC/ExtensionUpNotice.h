#pragma once

#include <functional>

#include "QuorvelleCore/Foundation/Subscription.h"

class QObject;

namespace qv {
class NotificationCenter;
}

namespace qv::phonesxpc {

/// The extension's notice that it listens, which the agent answers by connecting again: an unsigned notice with an
/// empty body under `PhonesXPCInterface::extensionUpNotification`, because it carries nothing and asks only for a
/// connection the agent makes on its own terms.
class ExtensionUpNotice final {
public:
    [[nodiscard]] static bool post(qv::NotificationCenter& center);
    static qv::Subscription observe(qv::NotificationCenter& center, QObject* context, std::function<void()> handler);
};

}  // namespace qv::phonesxpc
