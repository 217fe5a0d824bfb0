#include "QuorvelleCore/Settings/SettingsStore.h"

#include <map>
#include <mutex>

#include <QObject>
#include <QUuid>

#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"

namespace qv {

class SettingsStore::HandlerRegistry final {
public:
    QUuid add(const QString& key, Handler handler)
    {
        std::lock_guard lock(m_lock);
        const QUuid id = QUuid::createUuid();
        m_handlers[key].emplace(id, std::move(handler));
        return id;
    }

    void remove(const QString& key, const QUuid& id)
    {
        std::lock_guard lock(m_lock);
        const auto it = m_handlers.find(key);
        if (it == m_handlers.end())
            return;
        it->second.erase(id);
        if (it->second.empty())
            m_handlers.erase(it);
    }

    std::vector<Handler> handlers(const QString& key) const
    {
        std::lock_guard lock(m_lock);
        std::vector<Handler> out;
        if (const auto it = m_handlers.find(key); it != m_handlers.end())
            for (const auto& [id, handler] : it->second)
                out.push_back(handler);
        return out;
    }

private:
    mutable std::mutex m_lock;
    std::map<QString, std::map<QUuid, Handler>> m_handlers;
};

SettingsStore::SettingsStore(std::shared_ptr<KeyValueStore> store, QString channel, SignedChannel signer)
    : m_store(std::move(store)), m_channel(std::move(channel)), m_signer(std::move(signer)),
      m_registry(std::make_shared<HandlerRegistry>())
{
}

SettingsStore::~SettingsStore() = default;

std::optional<QByteArray> SettingsStore::loadBytes(const QString& key) const
{
    QV_ASSERT_MAIN_THREAD();
    return m_store->data(key);
}

Expected<void, QString> SettingsStore::saveEncoded(const Expected<QByteArray, QString>& encoded, const QString& key)
{
    QV_ASSERT_MAIN_THREAD();
    if (!encoded) {
        const QString why = QStringLiteral("falha ao codificar a chave %1: %2").arg(key, encoded.error());
        qCCritical(lcSettings).noquote() << why;
        return Unexpected(why);
    }
    // A write the store refused (and logged) changed nothing, so nothing is announced.
    if (!m_store->set(*encoded, key))
        return Unexpected(QStringLiteral("a chave %1 não foi gravada").arg(key));
    // Copied first: a handler may cancel others (they still run this time) or add new ones.
    for (const auto& handler : m_registry->handlers(key))
        handler();
    if (m_store->isSharedAcrossProcesses())
        PreferencesChanged::post({key}, m_channel, m_signer);
    return {};
}

Subscription SettingsStore::observe(const QString& key, Handler handler)
{
    QV_ASSERT_MAIN_THREAD();
    const QUuid id = m_registry->add(key, std::move(handler));
    return Subscription([registry = m_registry, key, id] { registry->remove(key, id); });
}

Subscription SettingsStore::observeSharedDomain(Handler handler)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_store->isSharedAcrossProcesses())
        return Subscription([] {});
    // One receiver object on the main thread carries both observations; deleting it ends them.
    auto* context = new QObject();
    auto shared = std::make_shared<Handler>(std::move(handler));
    auto writes = std::make_shared<Subscription>(m_store->observeWrites(context, [shared] { (*shared)(); }));
    auto announcements = std::make_shared<Subscription>(
        m_signer.observe(m_channel, context, [shared](const QJsonObject&) { (*shared)(); }));
    return Subscription([context, writes, announcements, keepStore = m_store] {
        writes->cancel();
        announcements->cancel();
        delete context;
    });
}

}  // namespace qv
