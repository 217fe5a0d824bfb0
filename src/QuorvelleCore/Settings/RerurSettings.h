#pragma once

#include <memory>

namespace qv {

class KeyValueStore;
class SettingsStore;
class SharedPreferences;

/// The production settings stacks over the shared suite domain, made here only, so that every program
/// announces under `PreferencesChanged::notificationName` and signs with `SignedChannel::rerur()`. Tests
/// give the constructors a store and a channel of their own instead.
struct RerurSettings {
    /// Over the process's shared suite domain, `KeyValueStore::rerur()`.
    static std::unique_ptr<SettingsStore> settingsStore();
    /// Over `store`, announced as the shared suite domain's writes are.
    static std::unique_ptr<SettingsStore> settingsStore(std::shared_ptr<KeyValueStore> store);
    /// Over the process's shared suite domain.
    static std::shared_ptr<SharedPreferences> sharedPreferences();
};

}  // namespace qv
