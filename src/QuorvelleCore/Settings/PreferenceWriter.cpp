#include "QuorvelleCore/Settings/PreferenceWriter.h"

#include <QFutureWatcher>

#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv {

PreferenceWriter::PreferenceWriter(std::shared_ptr<PreferencesProviding> preferences, QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences))
{
}

PreferenceWriter::~PreferenceWriter()
{
    // The watchers are children: their running writes go on, their completions start nothing.
    for (auto& promise : m_flushes)
        promise->finish();
}

int PreferenceWriter::pendingCount() const
{
    int count = int(m_chains.size());
    for (const auto& [key, queue] : m_queued)
        count += int(queue.size());
    return count;
}

int PreferenceWriter::pendingCount(const QString& key) const
{
    const auto queue = m_queued.find(key);
    return (m_chains.contains(key) ? 1 : 0) + (queue == m_queued.end() ? 0 : int(queue->second.size()));
}

void PreferenceWriter::write(const QString& key, Operation operation)
{
    enqueue(key, Request{false, [preferences = m_preferences, operation = std::move(operation)] {
                             return operation(*preferences);
                         }});
}

void PreferenceWriter::enqueue(const QString& key, Request request)
{
    QV_ASSERT_MAIN_THREAD();
    auto& queue = m_queued[key];
    if (request.replaceable && !queue.empty() && queue.back().replaceable)
        queue.back() = std::move(request);
    else
        queue.push_back(std::move(request));
    if (!m_chains.contains(key))
        startNext(key);
}

void PreferenceWriter::startNext(const QString& key)
{
    if (const auto old = m_chains.find(key); old != m_chains.end()) {
        old->second->deleteLater();
        m_chains.erase(old);
    }
    const auto queue = m_queued.find(key);
    if (queue == m_queued.end() || queue->second.empty()) {
        if (queue != m_queued.end())
            m_queued.erase(queue);
        if (m_chains.empty()) {
            for (auto& promise : std::exchange(m_flushes, {}))
                promise->finish();
        }
        return;
    }
    Request request = std::move(queue->second.front());
    queue->second.pop_front();
    if (queue->second.empty())
        m_queued.erase(queue);

    // The watcher reports completion (or cancellation) on this thread, through the event loop.
    auto* watcher = new QFutureWatcher<bool>(this);
    m_chains.emplace(key, watcher);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, key, watcher] {
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0 && !watcher->result())
            Q_EMIT writeFailed(key);
        startNext(key);
    });
    watcher->setFuture(request.body());
}

QFuture<void> PreferenceWriter::flush()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_chains.empty())
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_flushes.push_back(promise);
    return promise->future();
}

}  // namespace qv

#include "moc_PreferenceWriter.cpp"
