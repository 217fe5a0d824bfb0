#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPromise>

#include "QuorvelleCore/Settings/PreferencesProviding.h"

template <class T>
class QFutureWatcher;

namespace qv {

/// Runs the writes of each key one after the other; writes of different keys run independently. A
/// record still waiting is replaced by a newer record of the same key (the older is never written); an
/// arbitrary `write` is never replaced. Main thread. A destroyed writer lets its running writes finish
/// and starts no queued one. A write that stored nothing is reported through `writeFailed`.
class PreferenceWriter final : public QObject {
    Q_OBJECT

public:
    /// Gives whether it stored what it meant to, as `PreferencesProviding::setData`.
    using Operation = std::function<QFuture<bool>(PreferencesProviding&)>;

    explicit PreferenceWriter(std::shared_ptr<PreferencesProviding> preferences, QObject* parent = nullptr);
    ~PreferenceWriter() override;

    /// Running writes plus queued ones, over all keys.
    int pendingCount() const;
    /// 1 while a write of `key` runs, plus its queued writes.
    int pendingCount(const QString& key) const;

    template <class T>
    void set(const T& record, const QString& key)
    {
        enqueue(key,
                Request{true, [preferences = m_preferences, record, key] { return preferences->set(record, key); }});
    }
    void write(const QString& key, Operation operation);

    /// Finishes once nothing is running or queued (at once when that is already so).
    QFuture<void> flush();

Q_SIGNALS:
    /// A write of `key` stored nothing (the record could not be encoded or the store refused it).
    void writeFailed(const QString& key);

private:
    struct Request {
        bool replaceable = false;
        std::function<QFuture<bool>()> body;
    };

    void enqueue(const QString& key, Request request);
    void startNext(const QString& key);

    const std::shared_ptr<PreferencesProviding> m_preferences;
    std::map<QString, QFutureWatcher<bool>*> m_chains;
    std::map<QString, std::deque<Request>> m_queued;
    std::vector<std::shared_ptr<QPromise<void>>> m_flushes;
};

}  // namespace qv
