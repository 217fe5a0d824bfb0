#include "QuorvelleCore/Bus/LocalNotificationCenter.h"

#include <atomic>

#include <QObject>

namespace qv {

struct LocalNotificationCenter::Observer {
    QString name;
    QPointer<QObject> context;
    Handler handler;
    std::shared_ptr<std::atomic<bool>> alive;
};

struct LocalNotificationCenter::Shared {
    mutable std::mutex lock;
    std::list<std::shared_ptr<Observer>> observers;
    QList<std::pair<QString, QString>> posted;
};

LocalNotificationCenter::LocalNotificationCenter() : m_shared(std::make_shared<Shared>()) {}

LocalNotificationCenter::~LocalNotificationCenter() = default;

bool LocalNotificationCenter::post(const QString& name, const QString& userInfoJson)
{
    std::list<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(m_shared->lock);
        m_shared->posted.append({name, userInfoJson});
        for (const auto& o : m_shared->observers)
            if (o->name == name)
                targets.push_back(o);
    }
    for (const auto& o : targets) {
        if (!o->context)
            continue;
        QMetaObject::invokeMethod(
            o->context,
            [o, userInfoJson] {
                if (o->alive->load())
                    o->handler(userInfoJson);
            },
            Qt::QueuedConnection);
    }
    return true;
}

Subscription LocalNotificationCenter::observe(const QString& name, QObject* context, Handler handler)
{
    auto observer = std::make_shared<Observer>(
        Observer{name, QPointer<QObject>(context), std::move(handler), std::make_shared<std::atomic<bool>>(true)});
    {
        std::lock_guard lock(m_shared->lock);
        m_shared->observers.push_back(observer);
    }
    return Subscription([weak = std::weak_ptr<Shared>(m_shared), observer] {
        observer->alive->store(false);
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->lock);
            shared->observers.remove(observer);
        }
    });
}

QList<std::pair<QString, QString>> LocalNotificationCenter::posted() const
{
    std::lock_guard lock(m_shared->lock);
    return m_shared->posted;
}

}  // namespace qv
