#include "ExplorerApp/DragSessionCache.h"

#include <QCoro/QCoroFuture>
#include <QMimeData>

#include "ExplorerApp/DropLog.h"
#include "ExplorerCore/FileSystemService.h"
#include "PlatformX11/UriList.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

namespace {
const QString kDragUriListType = QStringLiteral("text/uri-list");
}

QStringList DragPasteboard::urls(const QMimeData* data)
{
    QStringList paths;
    QSet<QString> taken;
    if (data && data->hasFormat(kDragUriListType)) {
        for (const QUrl& url : platform::localFileUrls(data->data(kDragUriListType))) {
            const QString path = platform::localFilePath(url);
            if (path.isEmpty() || taken.contains(path))
                continue;
            taken.insert(path);
            paths.append(path);
        }
    }
    DropLog::read(paths.size(), 0);
    return paths;
}

bool DragPasteboard::hasFiles(const QMimeData* data)
{
    return data && data->hasFormat(kDragUriListType)
           && !platform::localFileUrls(data->data(kDragUriListType)).isEmpty();
}

DragSessionCache::DragSessionCache(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent)
    : QObject(parent), m_fs(std::move(fs))
{
}

qint64 DragSessionCache::nextDragSequence()
{
    static qint64 sequence = 0;
    return ++sequence;
}

QStringList DragSessionCache::urls(const DraggingInfo& info)
{
    if (m_cachedSequence == info.sequence)
        return m_cachedUrls;
    m_cachedSequence = info.sequence;
    m_cachedUrls = DragPasteboard::urls(info.data);
    return m_cachedUrls;
}

std::optional<QString> DragSessionCache::identifier(const QString& path)
{
    if (const auto found = m_answers.constFind(path); found != m_answers.cend())
        return *found;
    if (!m_pending.contains(path))
        startLookup(path);
    return std::nullopt;
}

std::optional<QString> DragSessionCache::sharedIdentifier(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    std::optional<QString> first;
    for (const QString& path : paths) {
        const auto found = m_answers.constFind(path);
        if (found == m_answers.cend()) {
            if (!m_pending.contains(path))
                startLookup(path);
            return std::nullopt;
        }
        if (!*found)
            return std::nullopt;
        if (!first)
            first = *found;
        else if (**found != *first)
            return std::nullopt;
    }
    return first;
}

void DragSessionCache::clear()
{
    ++m_generation;
    m_answers.clear();
    m_pending.clear();
    m_cachedSequence.reset();
    m_cachedUrls.clear();
}

void DragSessionCache::startLookup(const QString& path)
{
    m_pending.insert(path);
    ++m_lookupsStarted;
    // Started from the event loop: a quick answer never lands in the cache while a drag callback is asking it.
    QMetaObject::invokeMethod(
        this, [this, path, generation = m_generation] { (void)lookUp(QPointer(this), m_fs, path, generation); },
        Qt::QueuedConnection);
}

QCoro::Task<> DragSessionCache::lookUp(QPointer<DragSessionCache> self,
                                       std::shared_ptr<const explorer::FileSystemService> fs, QString path,
                                       qint64 generation)
{
    auto job = runIo([fs, path](std::stop_token stop) { return fs->volumeIdentifier(path, stop); });
    QFuture<std::optional<QString>> future = job.future();
    std::optional<QString> volume = co_await future;
    if (!self)
        co_return;
    const bool kept = self->m_generation == generation;
    if (kept) {
        self->m_answers.insert(path, volume);
        self->m_pending.remove(path);
    }
    Q_EMIT self->lookupFinished(path, kept);
}

}  // namespace qv::explorerapp

#include "moc_DragSessionCache.cpp"
