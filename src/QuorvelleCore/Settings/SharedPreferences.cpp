#include "QuorvelleCore/Settings/SharedPreferences.h"

#include <map>
#include <set>

#include <QObject>

#include "QuorvelleCore/Foundation/SerialExecutor.h"
#include "QuorvelleCore/Settings/ChangeSubscribers.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"

namespace qv {

// Touched only by jobs of the executor, one at a time.
struct SharedPreferences::State {
    std::shared_ptr<KeyValueStore> store;
    QString channel;
    SignedChannel signer;
    bool crossProcess = false;
    // Whether the writes and announcements are watched yet: until then this process's own writes are remembered as
    // they are made, since no comparison will see them.
    bool observed = false;
    std::shared_ptr<ChangeSubscribers> subscribers = std::make_shared<ChangeSubscribers>();
    std::set<QString> tracked;
    std::map<QString, QByteArray> snapshot;  // a key absent when last seen has no entry

    void remember(const QString& key, const std::optional<QByteArray>& bytes)
    {
        if (bytes)
            snapshot.insert_or_assign(key, *bytes);
        else
            snapshot.erase(key);
    }

    void emitChangedKeys(const QStringList& announced)
    {
        std::vector<QString> candidates;
        for (const QString& key : tracked)
            if (announced.isEmpty() || announced.contains(key))
                candidates.push_back(key);
        for (const QString& key : candidates) {
            const auto current = store->data(key);
            const auto it = snapshot.find(key);
            const bool unchanged = it == snapshot.end() ? !current : (current && *current == it->second);
            if (unchanged)
                continue;
            remember(key, current);
            subscribers->send(key);
        }
    }
};

SharedPreferences::SharedPreferences(std::shared_ptr<KeyValueStore> store, QString channel, SignedChannel signer)
    : m_state(std::make_shared<State>(State{std::move(store), std::move(channel), std::move(signer)})),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("SharedPreferences"))),
      m_context(std::make_unique<QObject>())
{
    m_state->crossProcess = m_state->store->isSharedAcrossProcesses();
}

void SharedPreferences::observe()
{
    if (!m_state->crossProcess || m_observing)
        return;
    m_observing = true;
    // Both triggers come to this thread and only queue a comparison.
    m_writes = m_state->store->observeWrites(m_context.get(), [this] { compare({}); });
    m_announcements = m_state->signer.observe(m_state->channel, m_context.get(), [this](const QJsonObject& payload) {
        compare(PreferencesChanged::keys(payload));
    });
    // What others changed since the keys were read, while nobody watched, is judged now.
    m_executor->run([state = m_state] {
        state->observed = true;
        state->emitChangedKeys({});
    });
}

SharedPreferences::~SharedPreferences()
{
    m_writes.cancel();
    m_announcements.cancel();
    m_context.reset();
    m_executor->waitForIdle();
    m_state->subscribers->finishAll();
}

bool SharedPreferences::isCrossProcess() const
{
    return m_state->crossProcess;
}

void SharedPreferences::compare(const QStringList& announced)
{
    m_executor->run([state = m_state, announced] { state->emitChangedKeys(announced); });
}

QFuture<std::optional<QByteArray>> SharedPreferences::data(const QString& key)
{
    return m_executor->run([state = m_state, key] {
        auto bytes = state->store->data(key);
        state->tracked.insert(key);
        state->remember(key, bytes);
        return bytes;
    });
}

QFuture<bool> SharedPreferences::setData(const QByteArray& bytes, const QString& key)
{
    return m_executor->run([state = m_state, bytes, key] {
        state->tracked.insert(key);
        // A write the store refused (and logged) changed nothing, so nothing is announced or reported.
        if (!state->store->set(bytes, key))
            return false;
        if (state->crossProcess) {
            // This process's own streams learn of it through the comparison the write triggers.
            PreferencesChanged::post({key}, state->channel, state->signer);
            if (!state->observed)
                state->remember(key, bytes);
        } else {
            state->remember(key, bytes);
            state->subscribers->send(key);
        }
        return true;
    });
}

Subscription SharedPreferences::changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished)
{
    Subscription subscription = m_state->subscribers->add(context, std::move(onKey), std::move(onFinished));
    observe();
    return subscription;
}

}  // namespace qv
