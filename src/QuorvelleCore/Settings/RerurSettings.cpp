#include "QuorvelleCore/Settings/RerurSettings.h"

#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qv {

std::unique_ptr<SettingsStore> RerurSettings::settingsStore()
{
    return settingsStore(KeyValueStore::rerur());
}

std::unique_ptr<SettingsStore> RerurSettings::settingsStore(std::shared_ptr<KeyValueStore> store)
{
    return std::make_unique<SettingsStore>(std::move(store), PreferencesChanged::notificationName,
                                           SignedChannel::rerur());
}

std::shared_ptr<SharedPreferences> RerurSettings::sharedPreferences()
{
    return std::make_shared<SharedPreferences>(KeyValueStore::rerur(), PreferencesChanged::notificationName,
                                               SignedChannel::rerur());
}

}  // namespace qv
