#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

class QObject;

namespace qv {

/// Asynchronous access to settings records by key, for the document applications. Implementations
/// serialise their work; every method may be called from any thread.
class PreferencesProviding {
public:
    using KeyHandler = std::function<void(const QString& key)>;

    PreferencesProviding() = default;
    virtual ~PreferencesProviding();
    PreferencesProviding(const PreferencesProviding&) = delete;
    PreferencesProviding& operator=(const PreferencesProviding&) = delete;

    /// The record's bytes, or nothing when the key is absent. Reading a key makes it observed.
    virtual QFuture<std::optional<QByteArray>> data(const QString& key) = 0;
    /// Stores the bytes and announces the key. The result is false when the store refused the write (it has
    /// logged why): nothing was announced or reported then.
    [[nodiscard]] virtual QFuture<bool> setData(const QByteArray& bytes, const QString& key) = 0;
    /// A stream of keys whose records changed: `onKey` runs on `context`'s thread for each, in order,
    /// with its own unbounded queue; `onFinished` runs once when the provider goes away. The stream
    /// ends with the subscription or with `context`.
    virtual Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished = {}) = 0;

    /// The decoded record, or nothing when absent or undecodable (no log line of its own).
    template <class T>
    QFuture<std::optional<T>> value(const QString& key)
    {
        return data(key).then([](const std::optional<QByteArray>& bytes) -> std::optional<T> {
            return bytes ? RecordCoding::decode<T>(*bytes) : std::nullopt;
        });
    }

    /// Stores the record, as `setData`; one that cannot be encoded is not written and gives false.
    template <class T>
    [[nodiscard]] QFuture<bool> set(const T& record, const QString& key)
    {
        const auto bytes = RecordCoding::encode(record);
        if (!bytes)
            return QtFuture::makeReadyFuture(false);
        return setData(*bytes, key);
    }
};

}  // namespace qv
