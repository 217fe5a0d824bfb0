#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

namespace qv {

class KeyValueStore;

/// Typed settings records over a key-value store: each record is compact JSON under its key. Saving
/// calls this object's observers of the key and, for a store shared across processes, announces the key
/// to the suite's other processes. Main thread only. `RerurSettings::settingsStore()` makes the
/// production one.
class SettingsStore final {
public:
    using Handler = std::function<void()>;

    /// `channel` is `PreferencesChanged::notificationName`, `signer` `SignedChannel::rerur()` in production.
    SettingsStore(std::shared_ptr<KeyValueStore> store, QString channel, SignedChannel signer);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The record under `key`, or `defaultValue` when it is absent or does not decode. Logs nothing
    /// itself (records log their own unreadable fields).
    template <class T>
    T load(const QString& key, const T& defaultValue) const
    {
        const auto bytes = loadBytes(key);
        if (!bytes)
            return defaultValue;
        auto decoded = RecordCoding::decode<T>(*bytes);
        return decoded ? std::move(*decoded) : defaultValue;
    }

    /// Stores the record, then calls the key's observers and announces the key. A record that cannot be
    /// encoded, or a write the store refuses, changes nothing: no observer runs, nothing is announced, and
    /// the error says why (the store has logged its own refusal). Saving an unchanged record still writes,
    /// calls and announces.
    template <class T>
    [[nodiscard]] Expected<void, QString> save(const T& value, const QString& key)
    {
        return saveEncoded(RecordCoding::encode(value), key);
    }

    /// `save` for a record already in JSON form.
    [[nodiscard]] Expected<void, QString> saveJson(const QJsonValue& value, const QString& key)
    {
        return saveEncoded(RecordCoding::encodeValue(value), key);
    }

    /// Handlers run on the main thread for every save of `key` through this same object.
    Subscription observe(const QString& key, Handler handler);
    /// `handler` runs on the main thread whenever the shared domain may have changed, here or in another
    /// process (a local write or a verified announcement). Never called for a store that is not shared
    /// across processes.
    Subscription observeSharedDomain(Handler handler);

    KeyValueStore& store() const { return *m_store; }
    const std::shared_ptr<KeyValueStore>& sharedStore() const { return m_store; }

private:
    class HandlerRegistry;

    std::optional<QByteArray> loadBytes(const QString& key) const;
    Expected<void, QString> saveEncoded(const Expected<QByteArray, QString>& encoded, const QString& key);

    const std::shared_ptr<KeyValueStore> m_store;
    const QString m_channel;
    const SignedChannel m_signer;
    const std::shared_ptr<HandlerRegistry> m_registry;
};

}  // namespace qv
