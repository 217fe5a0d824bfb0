#include "ExplorerApp/EjectableVolumeCache.h"

#include <memory>

#include <QFuture>
#include <QPointer>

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
        QFuture<bool> answer = job.future();
        answer.then(this, [self = QPointer(this), key, generation = m_generation](bool answer) {
            if (!self || self->m_generation != generation)
                return;
            self->m_pendingVolumes.remove(key);
            self->m_volumes.insert(key, answer);
            Q_EMIT self->answered(key);
        });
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
        QFuture<std::optional<QString>> answer = job.future();
        answer.then(this, [self = QPointer(this), key, generation = m_generation](std::optional<QString> v) {
            if (!self || self->m_generation != generation)
                return;
            self->m_pendingContaining.remove(key);
            self->m_containing.insert(key, v);
            Q_EMIT self->answered(key);
        });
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
