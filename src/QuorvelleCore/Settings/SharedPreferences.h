#pragma once

#include <memory>

#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"

class QObject;

namespace qv {

class ChangeSubscribers;
class KeyValueStore;
class SerialExecutor;

/// The document applications' access to the shared suite domain. Reads and writes run one at a time
/// on a worker thread. Over a store shared across processes, every write is announced to the others, and
/// both local writes and verified announcements lead to a comparison of the keys this object has read
/// or written with the bytes it last saw: `changes()` yields only keys whose stored bytes really
/// differ, once per change. Over any other store, writes are reported at once and nothing else is seen.
/// A write the store refuses is neither announced nor reported, and its future gives false. `RerurSettings::sharedPreferences()`
/// makes the production one.
///
/// The store's writes and the announcements are watched from the first `changes()` on (a file watch and a bus
/// subscription a launch need not wait for); that first stream is then told of every tracked key another writer
/// changed since it was read. Construct it, and ask for `changes()`, on a thread with an event loop (the main
/// thread): the observations are delivered there.
class SharedPreferences final : public PreferencesProviding {
public:
    SharedPreferences(std::shared_ptr<KeyValueStore> store, QString channel, SignedChannel signer);
    /// Ends every stream and waits for the running read or write.
    ~SharedPreferences() override;

    QFuture<std::optional<QByteArray>> data(const QString& key) override;
    [[nodiscard]] QFuture<bool> setData(const QByteArray& bytes, const QString& key) override;
    Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished = {}) override;

    bool isCrossProcess() const;

private:
    struct State;

    void compare(const QStringList& announced);
    void observe();

    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialExecutor> m_executor;
    std::unique_ptr<QObject> m_context;
    bool m_observing = false;
    Subscription m_writes;
    Subscription m_announcements;
};

}  // namespace qv
