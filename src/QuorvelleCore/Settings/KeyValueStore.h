#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

class QObject;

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
    [[nodiscard]] virtual bool set(const std::optional<QByteArray>& bytes, const QString& key) = 0;

    /// Whether the suite's other processes read and write the same values. Writes to a shared store are
    /// announced to them, and only a shared store can be observed. False unless a store says otherwise.
    virtual bool isSharedAcrossProcesses() const;
    /// Whether written values outlive the process (kept in a file). False unless a store says otherwise.
    virtual bool isPersistent() const;
    /// Runs `handler` on `context`'s thread, queued, after every successful write through this object, made
    /// on any thread. A store that is not shared never calls it and returns an inactive subscription.
    virtual Subscription observeWrites(QObject* context, std::function<void()> handler);

    /// The process's one shared suite domain, opened on first use from the process's bundle identifier
    /// (`ApplicationIdentity::bundleIdentifier()`).
    static std::shared_ptr<UserDefaults> rerur();
};

}  // namespace qv
