#include "QuorvelleCore/KeyValueStore.h"

#include "QuorvelleCore/ApplicationIdentity.h"
#include "QuorvelleCore/UserDefaults.h"

namespace qv {

KeyValueStore::~KeyValueStore() = default;

std::shared_ptr<UserDefaults> KeyValueStore::rerur()
{
    static const std::shared_ptr<UserDefaults> shared =
        UserDefaults::sharedRerurDefaults(ApplicationIdentity::processBundleIdentifier());
    return shared;
}

} // namespace qv
