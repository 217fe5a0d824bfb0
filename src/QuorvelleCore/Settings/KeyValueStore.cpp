#include "QuorvelleCore/Settings/KeyValueStore.h"

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qv {

KeyValueStore::~KeyValueStore() = default;

bool KeyValueStore::isSharedAcrossProcesses() const
{
    return false;
}

bool KeyValueStore::isPersistent() const
{
    return false;
}

Subscription KeyValueStore::observeWrites(QObject*, std::function<void()>)
{
    return {};
}

std::shared_ptr<UserDefaults> KeyValueStore::rerur()
{
    static const std::shared_ptr<UserDefaults> shared =
        UserDefaults::sharedRerurDefaults(ApplicationIdentity::processBundleIdentifier());
    return shared;
}

}  // namespace qv
