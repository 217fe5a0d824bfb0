#include "ExplorerCore/TrashOriginsStore.h"

#include <QPointer>
#include <QPromise>

#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

namespace qv::explorer {

namespace {

QString key()
{
    return rawString(ExplorerPreferenceKey::trashOrigins);
}

std::optional<TrashOrigins> decoded(const std::optional<QByteArray>& bytes)
{
    return bytes ? RecordCoding::decode<TrashOrigins>(*bytes) : std::nullopt;
}

}  // namespace

TrashOriginsStore::TrashOriginsStore(std::shared_ptr<PreferencesProviding> preferences, QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences))
{
    if (!m_preferences)
        return;
    m_writer = new PreferenceWriter(m_preferences, this);
    load();
    observe();
}

TrashOriginsStore::~TrashOriginsStore() = default;

void TrashOriginsStore::load()
{
    // The load is the first entry of the key's write chain, so that no write overtakes it.
    m_writer->write(key(), [self = QPointer(this)](PreferencesProviding& preferences) -> QFuture<bool> {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        if (!self) {
            promise->addResult(true);
            promise->finish();
            return done;
        }
        whenFinished(preferences.data(key()), self.data(),
                     [self, promise](const std::optional<std::optional<QByteArray>>& bytes) {
                         if (self && bytes)
                             self->adoptLoaded(*bytes);
                         promise->addResult(true);
                         promise->finish();
                     });
        return done;
    });
}

void TrashOriginsStore::adoptLoaded(const std::optional<QByteArray>& bytes)
{
    const auto stored = decoded(bytes);
    if (!stored)
        return;
    TrashOrigins merged = *stored;
    QList<TrashedItem> recordedMeanwhile;
    for (const TrashOrigins::Pair& p : m_origins.pairs())
        recordedMeanwhile.append(TrashedItem{p.original, p.inTrash});
    merged.record(recordedMeanwhile);
    const bool differsFromStored = merged != *stored;
    if (merged != m_origins) {
        m_origins = std::move(merged);
        Q_EMIT originsChanged();
    }
    if (differsFromStored)
        save();
}

void TrashOriginsStore::observe()
{
    m_observation = m_preferences->changes(this, [this](const QString& changed) {
        if (changed == key())
            announced();
    });
}

void TrashOriginsStore::announced()
{
    // Own newer pairs are still on their way to the record; the next write replaces whatever is stored.
    if (m_writer->pendingCount(key()) != 0)
        return;
    whenFinished(m_preferences->data(key()), this, [this](const std::optional<std::optional<QByteArray>>& bytes) {
        if (!m_observation.isActive())
            return;
        const auto stored = bytes ? decoded(*bytes) : std::nullopt;
        if (!stored) {
            m_observation.cancel();
            return;
        }
        if (m_writer->pendingCount(key()) != 0 || *stored == m_origins)
            return;
        m_origins = *stored;
        Q_EMIT originsChanged();
    });
}

void TrashOriginsStore::change(TrashOrigins next)
{
    if (next == m_origins)
        return;
    m_origins = std::move(next);
    Q_EMIT originsChanged();
    save();
}

void TrashOriginsStore::replaceAndSave(TrashOrigins next)
{
    if (next != m_origins) {
        m_origins = std::move(next);
        Q_EMIT originsChanged();
    }
    save();
}

void TrashOriginsStore::save()
{
    if (m_writer)
        m_writer->set(m_origins, key());
}

void TrashOriginsStore::record(const QList<TrashedItem>& items)
{
    if (items.isEmpty())
        return;
    TrashOrigins next = m_origins;
    next.record(items);
    replaceAndSave(std::move(next));
}

void TrashOriginsStore::forget(const QStringList& inTrash)
{
    if (inTrash.isEmpty())
        return;
    TrashOrigins next = m_origins;
    next.forget(inTrash);
    replaceAndSave(std::move(next));
}

void TrashOriginsStore::removeAll()
{
    if (m_origins.count() == 0)
        return;
    change(TrashOrigins());
}

void TrashOriginsStore::prune(const QStringList& keeping)
{
    TrashOrigins next = m_origins;
    next.prune(keeping);
    change(std::move(next));
}

void TrashOriginsStore::prune(const QStringList& keeping, const QStringList& within)
{
    TrashOrigins next = m_origins;
    next.prune(keeping, within);
    change(std::move(next));
}

QFuture<void> TrashOriginsStore::settled()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

}  // namespace qv::explorer

#include "moc_TrashOriginsStore.cpp"
