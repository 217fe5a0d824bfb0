#include "HandsetProvider/ThumbnailBatch.h"

#include <QThreadPool>

#include "HandsetProvider/HandsetProviderLog.h"
#include "PhonesXPC/ErrorRecord.h"

namespace qv::handsetprovider {

namespace {

std::atomic<int> g_alive = 0;

}  // namespace

int ThumbnailBatch::alive()
{
    return g_alive.load();
}

void ThumbnailProgress::setCancellationHandler(std::function<void()> handler)
{
    const std::lock_guard lock(m_mutex);
    m_cancellation = std::move(handler);
}

void ThumbnailProgress::cancel()
{
    std::function<void()> handler;
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        handler.swap(m_cancellation);
    }
    if (handler)
        handler();
}

ThumbnailBatch::ThumbnailBatch(QList<QString> identifiers, qint64 maxPixelSize, const ThumbnailProgress& progress,
                               PerThumbnail perThumbnail, Completion completion)
    : m_remaining(identifiers.begin(), identifiers.end()), m_total(m_remaining.size()), m_maxPixelSize(maxPixelSize),
      m_completedUnits(progress.completedUnits()), m_perThumbnail(std::move(perThumbnail)),
      m_completion(std::move(completion)),
      m_queue(std::make_shared<qv::SerialExecutor>(QStringLiteral("app.quorvelle.phones.thumbnails")))
{
    ++g_alive;
}

ThumbnailBatch::~ThumbnailBatch()
{
    // The last reference may go with the queue's own last job, whose thread cannot wait for itself.
    QThreadPool::globalInstance()->start([queue = std::move(m_queue)]() mutable {
        queue.reset();
        --g_alive;
    });
}

void ThumbnailBatch::deliver(const QString& identifier, std::optional<QByteArray> data,
                             std::optional<ProviderError> error)
{
    m_queue->run(
        [self = shared_from_this(), this, identifier, data = std::move(data), error = std::move(error)]() mutable {
            if (m_finished || !m_remaining.remove(identifier))
                return;
            if (error)
                ++m_failed;
            else if (data)
                ++m_delivered;
            else
                ++m_empty;
            m_perThumbnail(identifier, std::move(data), std::move(error));
            ++*m_completedUnits;
            if (m_remaining.isEmpty())
                finish();
        });
}

void ThumbnailBatch::finishIfEmpty()
{
    m_queue->run([self = shared_from_this(), this] {
        if (m_remaining.isEmpty() && !m_finished)
            finish();
    });
}

void ThumbnailBatch::cancel(std::function<void()> notifyAgent)
{
    m_queue->run([self = shared_from_this(), this, notifyAgent = std::move(notifyAgent)] {
        if (m_finished)
            return;
        m_finished = true;
        qCInfo(HandsetProviderLog::log, "miniaturas: cancelado pelo sistema com %lld de %lld pendente(s)",
               static_cast<long long>(m_remaining.size()), static_cast<long long>(m_total));
        m_completion(phonesxpc::userCancelledError());
        if (notifyAgent)
            notifyAgent();
    });
}

void ThumbnailBatch::finish()
{
    m_finished = true;
    qCInfo(HandsetProviderLog::log,
           "miniaturas: %lld pedida(s) a %lld px — %lld entregue(s), %lld sem miniatura, %lld com erro",
           static_cast<long long>(m_total), static_cast<long long>(m_maxPixelSize), static_cast<long long>(m_delivered),
           static_cast<long long>(m_empty), static_cast<long long>(m_failed));
    m_completion(std::nullopt);
}

}  // namespace qv::handsetprovider
