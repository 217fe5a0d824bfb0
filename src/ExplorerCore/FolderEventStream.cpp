#include "ExplorerCore/FolderEventStream.h"

#include <climits>
#include <cstdlib>

#include "ExplorerCore/DirectoryWatching.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

FolderEventStream::FolderEventStream(std::chrono::milliseconds latency, QObject* parent) : QObject(parent)
{
    // The stream gathers its own batches, so the watcher reports each change at once.
    m_watcher = new VnodeDirectoryWatcher(std::chrono::nanoseconds(0), Coalescer::systemNow(),
                                          Coalescer::mainQueueSchedule(), this);
    connect(m_watcher, &VnodeDirectoryWatcher::overflowed, this, [this] {
        for (const QString& path : std::as_const(m_paths))
            add({path, true});
    });
    m_batch.setSingleShot(true);
    m_batch.setInterval(std::max(latency, std::chrono::milliseconds(0)));
    connect(&m_batch, &QTimer::timeout, this, &FolderEventStream::deliver);
}

FolderEventStream::~FolderEventStream() = default;

void FolderEventStream::watch(const QStringList& paths)
{
    QStringList next;
    for (const QString& path : paths)
        next.append(FilePath::normalize(path));
    next.sort();
    next.removeDuplicates();
    if (next == m_paths)
        return;
    stop();
    m_paths = next;
    for (const QString& path : std::as_const(m_paths)) {
        const QString parent = FilePath::parent(path).value_or(path);
        m_watcher->watch(
            path,
            [this, path] {
                add({path, false});
            },
            [this, parent] {
                add({parent, true});
            });
    }
}

void FolderEventStream::stop()
{
    m_watcher->stopAll();
    m_batch.stop();
    m_pending.clear();
    m_paths.clear();
}

void FolderEventStream::add(const TreeFolderWatch::Event& event)
{
    if (!m_pending.contains(event))
        m_pending.append(event);
    if (!m_batch.isActive())
        m_batch.start();
}

void FolderEventStream::deliver()
{
    if (m_pending.isEmpty())
        return;
    const QList<TreeFolderWatch::Event> batch = std::exchange(m_pending, {});
    Q_EMIT eventsArrived(batch);
}

QString FolderEventStream::realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(FileNameCodec::encode(path).constData(), resolved) == nullptr)
        return path;
    return FileNameCodec::decode(QByteArray(resolved));
}

QStringList FolderEventStream::remoteMountPoints()
{
    QStringList points;
    for (const platform::MountEntry& row : platform::MountTable::read().value_or(QList<platform::MountEntry>()))
        if (DiskFileSystem::isNetworkMount(row))
            points.append(row.mountPoint);
    return points;
}

}  // namespace qv::explorer

#include "moc_FolderEventStream.cpp"
