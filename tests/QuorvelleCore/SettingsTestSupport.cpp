#include "SettingsTestSupport.h"

#include <sys/stat.h>

#include <list>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>

namespace qv::test {

struct RefusableStore::Observers {
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> handler;
        std::atomic<bool> alive{true};
    };
    std::mutex lock;
    std::list<std::shared_ptr<Entry>> entries;
};

RefusableStore::RefusableStore(Traits traits) : m_traits(traits), m_observers(std::make_shared<Observers>()) {}

RefusableStore::~RefusableStore() = default;

bool RefusableStore::set(const std::optional<QByteArray>& bytes, const QString& key)
{
    if (m_refuse || !m_inner.set(bytes, key))
        return false;
    std::list<std::shared_ptr<Observers::Entry>> entries;
    {
        std::lock_guard lock(m_observers->lock);
        entries = m_observers->entries;
    }
    for (const auto& entry : entries) {
        if (entry->context)
            QMetaObject::invokeMethod(
                entry->context.data(),
                [entry] {
                    if (entry->alive)
                        entry->handler();
                },
                Qt::QueuedConnection);
    }
    return true;
}

Subscription RefusableStore::observeWrites(QObject* context, std::function<void()> handler)
{
    if (!m_traits.shared)
        return {};
    auto entry = std::make_shared<Observers::Entry>();
    entry->context = context;
    entry->handler = std::move(handler);
    std::lock_guard lock(m_observers->lock);
    m_observers->entries.push_back(entry);
    return Subscription([weak = std::weak_ptr<Observers>(m_observers), entry] {
        entry->alive = false;
        if (const auto observers = weak.lock()) {
            std::lock_guard lock(observers->lock);
            observers->entries.remove(entry);
        }
    });
}

}  // namespace qv::test
