#include "QuorvelleCore/Settings/ChangeSubscribers.h"

#include <atomic>

#include <QObject>

namespace qv {

struct ChangeSubscribers::Stream {
    QPointer<QObject> context;
    KeyHandler onKey;
    std::function<void()> onFinished;
    std::atomic<bool> alive{true};
};

Subscription ChangeSubscribers::add(QObject* context, KeyHandler onKey, std::function<void()> onFinished)
{
    auto stream = std::make_shared<Stream>();
    stream->context = context;
    stream->onKey = std::move(onKey);
    stream->onFinished = std::move(onFinished);
    {
        std::lock_guard lock(m_lock);
        m_streams.push_back(stream);
    }
    return Subscription([weak = weak_from_this(), stream] {
        stream->alive = false;
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->m_lock);
            self->m_streams.remove(stream);
        }
    });
}

void ChangeSubscribers::send(const QString& key)
{
    std::list<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(m_lock);
        // A stream whose context is gone has ended.
        m_streams.remove_if([](const std::shared_ptr<Stream>& stream) { return !stream->context; });
        streams = m_streams;
    }
    for (const auto& stream : streams) {
        if (!stream->context)
            continue;
        QMetaObject::invokeMethod(
            stream->context,
            [stream, key] {
                if (stream->alive)
                    stream->onKey(key);
            },
            Qt::QueuedConnection);
    }
}

void ChangeSubscribers::finishAll()
{
    std::list<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(m_lock);
        streams.swap(m_streams);
    }
    for (const auto& stream : streams) {
        if (!stream->context)
            continue;
        QMetaObject::invokeMethod(
            stream->context,
            [stream] {
                if (stream->alive.exchange(false) && stream->onFinished)
                    stream->onFinished();
            },
            Qt::QueuedConnection);
    }
}

qsizetype ChangeSubscribers::count() const
{
    std::lock_guard lock(m_lock);
    return qsizetype(m_streams.size());
}

}  // namespace qv
