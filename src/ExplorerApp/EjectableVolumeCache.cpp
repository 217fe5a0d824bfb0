#include "ExplorerApp/EjectableVolumeCache.h"

#include <memory>

#include <QFuture>
#include <QFutureWatcher>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

EjectableVolumeCache::Lookups EjectableVolumeCache::systemLookups()
{
    auto sources = std::make_shared<const explorer::VolumeEject::Sources>(
        explorer::VolumeEject::systemSources(std::make_shared<explorer::UDisksVolumeFacts>(
            std::make_shared<platform::UDisks2Client>(), std::make_shared<explorer::SysfsVolumeFacts>())));
    return Lookups{[sources](const QString& path) { return explorer::VolumeEject::canEject(path, *sources); },
                   [sources](const QString& path) { return explorer::VolumeEject::ejectableVolume(path, *sources); }};
}

EjectableVolumeCache::EjectableVolumeCache(Lookups lookups, QObject* parent)
    : QObject(parent), m_lookups(std::move(lookups))
{
}

QString EjectableVolumeCache::keyOf(const QString& path)
{
    return explorer::FilePath::standardized(path);
}

std::optional<bool> EjectableVolumeCache::canEject(const QString& path)
{
    const QString key = keyOf(path);
    if (const auto it = m_volumes.constFind(key); it != m_volumes.constEnd())
        return *it;
    if (!m_pendingVolumes.contains(key) && m_lookups.canEject) {
        m_pendingVolumes.insert(key);
        auto job = runIo([lookup = m_lookups.canEject, key](std::stop_token) { return lookup(key); });
        // Delivered from the event loop, never inside this call, even for a lookup that is already done.
        auto* watcher = new QFutureWatcher<bool>(this);
        connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, key, generation = m_generation] {
            watcher->deleteLater();
            if (m_generation != generation)
                return;
            m_pendingVolumes.remove(key);
            m_volumes.insert(key, watcher->result());
            Q_EMIT answered(key);
        });
        watcher->setFuture(job.future());
    }
    return std::nullopt;
}

std::optional<std::optional<QString>> EjectableVolumeCache::volumeContaining(const QString& path)
{
    const QString key = keyOf(path);
    if (const auto it = m_containing.constFind(key); it != m_containing.constEnd())
        return *it;
    if (!m_pendingContaining.contains(key) && m_lookups.volumeContaining) {
        m_pendingContaining.insert(key);
        auto job = runIo([lookup = m_lookups.volumeContaining, key](std::stop_token) { return lookup(key); });
        auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
        connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this,
                [this, watcher, key, generation = m_generation] {
                    watcher->deleteLater();
                    if (m_generation != generation)
                        return;
                    m_pendingContaining.remove(key);
                    m_containing.insert(key, watcher->result());
                    Q_EMIT answered(key);
                });
        watcher->setFuture(job.future());
    }
    return std::nullopt;
}

void EjectableVolumeCache::clear()
{
    ++m_generation;
    m_volumes.clear();
    m_containing.clear();
    m_pendingVolumes.clear();
    m_pendingContaining.clear();
}

}  // namespace qv::explorerapp

#include "moc_EjectableVolumeCache.cpp"
