#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

namespace qv {

class UserDefaults;

/// Bytes by key: the layer under every settings record. Implementations may be called from any thread.
class KeyValueStore {
public:
    KeyValueStore() = default;
    virtual ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The bytes stored under `key`, or nothing when the key is absent (or holds a value of another kind).
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    /// Stores `bytes` under `key`; nothing removes the key. False when the write failed (already logged).
    virtual bool set(const std::optional<QByteArray>& bytes, const QString& key) = 0;

    /// The process's one shared suite domain, opened on first use from the process's bundle identifier
    /// (`ApplicationIdentity::bundleIdentifier()`).
    static std::shared_ptr<UserDefaults> rerur();
};

} // namespace qv
