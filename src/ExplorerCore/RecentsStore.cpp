#include "ExplorerCore/RecentsStore.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"

namespace qv::explorer {

namespace {

/// A list of strings; anything else is no record. Entries that are not absolute paths are passed over.
std::optional<QStringList> recentsStoreDecoded(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return QStringList();
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue& value : document.array())
        if (value.isString() && value.toString().startsWith(u'/'))
            paths.append(FilePath::standardized(value.toString()));
    return paths;
}

QByteArray encoded(const QStringList& paths)
{
    return QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
}

}  // namespace

RecentsStore::RecentsStore(std::shared_ptr<PreferencesProviding> preferences, int limit, QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_limit(std::max(limit, 0)), m_files(made({})),
      m_folders(made({}))
{
    if (!m_preferences)
        return;
    m_writer = new PreferenceWriter(m_preferences, this);
    load(Kind::files);
    load(Kind::folders);
    m_observation = m_preferences->changes(this, [this](const QString& changed) {
        for (const Kind kind : {Kind::files, Kind::folders})
            if (changed == key(kind))
                announced(kind);
    });
}

RecentsStore::~RecentsStore() = default;

QString RecentsStore::key(Kind kind)
{
    return rawString(kind == Kind::files ? ExplorerPreferenceKey::recentFiles : ExplorerPreferenceKey::recentFolders);
}

RecentFiles RecentsStore::made(const QStringList& paths) const
{
    return RecentFiles(paths, m_limit, RecentFiles::Comparison::exact);
}

void RecentsStore::load(Kind kind)
{
    // The load is the first entry of the key's write chain, so that no write overtakes it.
    m_writer->write(key(kind), [self = QPointer(this), kind](PreferencesProviding& preferences) -> QFuture<bool> {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        if (!self) {
            promise->addResult(true);
            promise->finish();
            return done;
        }
        whenFinished(preferences.data(key(kind)), self.data(),
                     [self, kind, promise](const std::optional<std::optional<QByteArray>>& bytes) {
                         if (self && bytes)
                             if (const auto stored = recentsStoreDecoded(*bytes))
                                 self->adopt(kind, *stored, true);
                         promise->addResult(true);
                         promise->finish();
                     });
        return done;
    });
}

void RecentsStore::adopt(Kind kind, const QStringList& stored, bool mergeOwn)
{
    // Entries recorded before the load finished are newer than anything stored.
    const RecentFiles next = made(mergeOwn ? list(kind).paths() + stored : stored);
    const bool differsFromStored = next.paths() != stored;
    if (next.paths() != list(kind).paths()) {
        list(kind) = next;
        Q_EMIT recentsChanged();
    }
    if (mergeOwn && differsFromStored)
        save(kind);
}

void RecentsStore::announced(Kind kind)
{
    // Own newer entries are still on their way; the next write replaces whatever is stored.
    if (m_writer->pendingCount(key(kind)) != 0)
        return;
    whenFinished(m_preferences->data(key(kind)), this,
                 [this, kind](const std::optional<std::optional<QByteArray>>& bytes) {
                     if (!bytes || m_writer->pendingCount(key(kind)) != 0)
                         return;
                     if (const auto stored = recentsStoreDecoded(*bytes))
                         adopt(kind, *stored, false);
                 });
}

void RecentsStore::setLimit(int limit)
{
    m_limit = std::max(limit, 0);
    bool changed = false;
    for (const Kind kind : {Kind::files, Kind::folders}) {
        const qsizetype before = list(kind).paths().size();
        list(kind).setMaximumCount(m_limit);
        if (list(kind).paths().size() != before) {
            changed = true;
            save(kind);
        }
    }
    if (changed)
        Q_EMIT recentsChanged();
}

void RecentsStore::recordFolder(const QString& path)
{
    record(Kind::folders, path);
}

void RecentsStore::recordFile(const QString& path)
{
    record(Kind::files, path);
}

void RecentsStore::record(Kind kind, const QString& path)
{
    if (m_limit <= 0 || !path.startsWith(u'/'))
        return;
    RecentFiles next = list(kind);
    next.record(FilePath::standardized(path));
    if (next.paths() == list(kind).paths())
        return;
    list(kind) = next;
    save(kind);
    Q_EMIT recentsChanged();
}

QFuture<void> RecentsStore::prune(std::shared_ptr<const FileSystemService> fs)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QStringList candidates = m_files.paths() + m_folders.paths();
    auto job = runIo([fs = std::move(fs), candidates](std::stop_token stop) {
        QSet<QString> gone;
        for (const QString& path : candidates) {
            if (stop.stop_requested())
                break;
            const auto found = fs->entry(path, stop);
            if (!found && std::holds_alternative<FileSystemError>(found.error())
                && std::get<FileSystemError>(found.error()) == FileSystemError::notFound)
                gone.insert(path);
        }
        return gone;
    });
    // The handle lives until the answer is in: dropping it would ask the job to stop.
    auto held = std::make_shared<decltype(job)>(std::move(job));
    whenFinished(held->future(), this, [this, promise, held](const std::optional<QSet<QString>>& gone) {
        if (gone && !gone->isEmpty()) {
            bool changed = false;
            for (const Kind kind : {Kind::files, Kind::folders}) {
                QStringList kept = list(kind).paths();
                if (kept.removeIf([&](const QString& p) { return gone->contains(p); }) == 0)
                    continue;
                list(kind) = made(kept);
                save(kind);
                changed = true;
            }
            if (changed)
                Q_EMIT recentsChanged();
        }
        promise->finish();
    });
    return promise->future();
}

void RecentsStore::save(Kind kind)
{
    if (!m_writer)
        return;
    const QByteArray bytes = encoded(list(kind).paths());
    m_writer->write(key(kind), [bytes, key = key(kind)](PreferencesProviding& preferences) {
        return preferences.setData(bytes, key);
    });
}

QFuture<void> RecentsStore::settled()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

}  // namespace qv::explorer

#include "moc_RecentsStore.cpp"
