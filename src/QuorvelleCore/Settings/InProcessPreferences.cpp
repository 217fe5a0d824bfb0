#include "QuorvelleCore/Settings/InProcessPreferences.h"

#include "QuorvelleCore/Settings/ChangeSubscribers.h"

namespace qv {

InProcessPreferences::InProcessPreferences() : m_subscribers(std::make_shared<ChangeSubscribers>()) {}

InProcessPreferences::~InProcessPreferences()
{
    m_subscribers->finishAll();
}

QFuture<std::optional<QByteArray>> InProcessPreferences::data(const QString& key)
{
    std::lock_guard lock(m_lock);
    const auto it = m_storage.find(key);
    return QtFuture::makeReadyFuture(it == m_storage.end() ? std::optional<QByteArray>()
                                                           : std::optional<QByteArray>(it->second));
}

QFuture<bool> InProcessPreferences::setData(const QByteArray& bytes, const QString& key)
{
    {
        std::lock_guard lock(m_lock);
        m_storage.insert_or_assign(key, bytes);
    }
    m_subscribers->send(key);
    return QtFuture::makeReadyFuture(true);
}

Subscription InProcessPreferences::changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished)
{
    return m_subscribers->add(context, std::move(onKey), std::move(onFinished));
}

}  // namespace qv
