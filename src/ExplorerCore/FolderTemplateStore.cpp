#include "ExplorerCore/FolderTemplateStore.h"

#include <deque>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/OperationError.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"

namespace qv::explorer {

namespace {

using Fallback = QHash<QString, FolderTemplateRecord>;

QByteArray encodeFallback(const Fallback& fallback)
{
    QStringList paths = fallback.keys();
    paths.sort();
    QJsonArray array;
    for (const QString& path : std::as_const(paths)) {
        QJsonObject object = fallback.value(path).toJson();
        object.insert(QStringLiteral("path"), path);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

/// Entries that cannot be read are skipped; anything but an array is no list.
std::optional<Fallback> decodeFallback(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return std::nullopt;
    Fallback fallback;
    for (const QJsonValue& value : document.array()) {
        const QString path = value.toObject().value(u"path").toString();
        auto record = FolderTemplateRecord::fromJson(value);
        if (!record || record->isEmpty() || !path.startsWith(u'/'))
            continue;
        fallback.insert(FilePath::normalize(path), *record);
    }
    return fallback;
}

bool isWithinOrEqual(const QString& path, const QString& folder)
{
    return path == folder || folder == u"/" || path.startsWith(folder + u'/');
}

}  // namespace

/// What readers on any thread share with the store.
struct FolderTemplateStore::State {
    std::shared_ptr<const FolderTemplateAttributes> attributes;
    MountPoints mountPoints;
    mutable QMutex mutex;
    Fallback fallback;

    std::optional<FolderTemplateRecord> attributeRecord(const QString& folder) const
    {
        const auto bytes = attributes->read(folder);
        if (!bytes || !*bytes)
            return std::nullopt;
        return FolderTemplateRecord::fromBytes(**bytes);
    }

    std::optional<FolderTemplateRecord> recordAt(const QString& folder) const
    {
        if (auto own = attributeRecord(folder))
            return own;
        QMutexLocker lock(&mutex);
        if (const auto it = fallback.constFind(folder); it != fallback.cend())
            return *it;
        return std::nullopt;
    }

    QString boundary(const QString& folder) const
    {
        QString best = QStringLiteral("/");
        const auto points = mountPoints ? mountPoints() : std::nullopt;
        for (const QString& point : points.value_or(QStringList())) {
            const QString p = FilePath::normalize(point);
            if (p.size() > best.size() && isWithinOrEqual(folder, p))
                best = p;
        }
        return best;
    }

    std::optional<ResolvedFolderTemplate> resolve(const QString& path) const
    {
        const QString folder = FilePath::normalize(path);
        const QString stop = boundary(folder);
        QString current = folder;
        while (true) {
            if (const auto record = recordAt(current); record && record->folderTemplate)
                return ResolvedFolderTemplate{*record->folderTemplate, current,
                                              record->sort.value_or(ListingSortOrder{SortField::name, true})};
            if (current == stop)
                return std::nullopt;
            const auto parent = FilePath::parent(current);
            if (!parent || *parent == current)
                return std::nullopt;
            current = *parent;
        }
    }
};

std::optional<QStringList> FolderTemplateStore::systemMountPoints()
{
    const auto rows = platform::MountTable::read();
    if (!rows)
        return std::nullopt;
    QStringList points;
    for (const platform::MountEntry& row : *rows)
        points.append(row.mountPoint);
    return points;
}

FolderTemplateStore::FolderTemplateStore(std::shared_ptr<const FolderTemplateAttributes> attributes,
                                         std::shared_ptr<PreferencesProviding> preferences, MountPoints mountPoints,
                                         QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_preferences(std::move(preferences))
{
    m_state->attributes = std::move(attributes);
    m_state->mountPoints = std::move(mountPoints);
    if (!m_preferences) {
        m_isLoaded = true;
        m_loaded = QtFuture::makeReadyFuture();
        return;
    }
    m_writer = new PreferenceWriter(m_preferences, this);
    load();
    m_observation = m_preferences->changes(this, [this](const QString& changed) {
        if (changed == fallbackKey())
            announced();
    });
}

FolderTemplateStore::~FolderTemplateStore() = default;

QFuture<void> FolderTemplateStore::loaded() const
{
    return m_loaded;
}

QFuture<void> FolderTemplateStore::settled()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

void FolderTemplateStore::load()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_loaded = promise->future();
    // The load is the first entry of the key's write chain, so that no write overtakes it.
    m_writer->write(fallbackKey(), [self = QPointer(this), promise](PreferencesProviding& preferences) {
        auto done = std::make_shared<QPromise<bool>>();
        done->start();
        QFuture<bool> future = done->future();
        if (!self) {
            done->addResult(true);
            done->finish();
            promise->finish();
            return future;
        }
        whenFinished(preferences.data(fallbackKey()), self.data(),
                     [self, promise, done](const std::optional<std::optional<QByteArray>>& bytes) {
                         if (self)
                             self->adoptLoaded(bytes ? *bytes : std::nullopt);
                         promise->finish();
                         done->addResult(true);
                         done->finish();
                     });
        return future;
    });
}

void FolderTemplateStore::adoptLoaded(const std::optional<QByteArray>& bytes)
{
    m_isLoaded = true;
    const Fallback stored = bytes ? decodeFallback(*bytes).value_or(Fallback()) : Fallback();
    Fallback merged = stored;
    {
        QMutexLocker lock(&m_state->mutex);
        // Changes made before the list arrived are newer than it.
        for (const QString& path : std::as_const(m_changedBeforeLoad)) {
            if (const auto it = m_state->fallback.constFind(path); it != m_state->fallback.cend())
                merged.insert(path, *it);
            else
                merged.remove(path);
        }
        m_state->fallback = merged;
    }
    m_changedBeforeLoad.clear();
    Q_EMIT fallbackChanged();
    if (merged != stored)
        save();
}

void FolderTemplateStore::announced()
{
    // Own writes still on their way replace whatever is stored.
    if (!m_isLoaded || m_writer->pendingCount(fallbackKey()) != 0)
        return;
    whenFinished(m_preferences->data(fallbackKey()), this,
                 [this](const std::optional<std::optional<QByteArray>>& bytes) {
                     if (!bytes || m_writer->pendingCount(fallbackKey()) != 0)
                         return;
                     const auto stored = *bytes ? decodeFallback(**bytes) : std::optional<Fallback>(Fallback());
                     if (!stored) {
                         qCWarning(lcExplorer) << "The folder template list of another process cannot be read";
                         return;
                     }
                     {
                         QMutexLocker lock(&m_state->mutex);
                         if (m_state->fallback == *stored)
                             return;
                         m_state->fallback = *stored;
                     }
                     Q_EMIT fallbackChanged();
                 });
}

void FolderTemplateStore::save()
{
    if (!m_writer)
        return;
    QByteArray bytes;
    {
        QMutexLocker lock(&m_state->mutex);
        bytes = encodeFallback(m_state->fallback);
    }
    m_writer->write(fallbackKey(),
                    [bytes](PreferencesProviding& preferences) { return preferences.setData(bytes, fallbackKey()); });
}

void FolderTemplateStore::changeFallback(const QString& folder, const std::optional<FolderTemplateRecord>& record)
{
    {
        QMutexLocker lock(&m_state->mutex);
        const auto it = m_state->fallback.constFind(folder);
        const bool present = it != m_state->fallback.cend();
        if (record ? present && *it == *record : !present)
            return;
        if (record)
            m_state->fallback.insert(folder, *record);
        else
            m_state->fallback.remove(folder);
    }
    if (!m_isLoaded)
        m_changedBeforeLoad.insert(folder);
    Q_EMIT fallbackChanged();
    if (m_isLoaded)
        save();
}

std::optional<FolderTemplate> FolderTemplateStore::templateAt(const QString& folder) const
{
    const auto record = m_state->recordAt(FilePath::normalize(folder));
    return record ? record->folderTemplate : std::nullopt;
}

std::optional<ListingSortOrder> FolderTemplateStore::sortAt(const QString& folder) const
{
    const auto record = m_state->recordAt(FilePath::normalize(folder));
    return record ? record->sort : std::nullopt;
}

std::optional<ResolvedFolderTemplate> FolderTemplateStore::resolve(const QString& folder) const
{
    return m_state->resolve(folder);
}

QFuture<FolderTemplateStore::Lookup> FolderTemplateStore::lookup(const QString& folder) const
{
    return QtConcurrent::run(&ioThreadPool(), [state = m_state, folder = FilePath::normalize(folder)] {
        const auto own = state->recordAt(folder);
        return Lookup{state->resolve(folder), own ? own->sort : std::nullopt};
    });
}

Expected<void, SuiteError> FolderTemplateStore::store(const QString& folder, const FolderTemplateRecord& record)
{
    if (record.isEmpty())
        return clear(folder);
    const auto written = m_state->attributes->write(folder, record.toBytes());
    if (written) {
        changeFallback(folder, std::nullopt);
        return {};
    }
    if (!FolderTemplateAttributes::fallsBack(written.error()))
        return Unexpected(posixError(written.error()));
    changeFallback(folder, record);
    return {};
}

Expected<void, SuiteError> FolderTemplateStore::set(std::optional<FolderTemplate> value, const QString& folder)
{
    const QString path = FilePath::normalize(folder);
    FolderTemplateRecord record = m_state->recordAt(path).value_or(FolderTemplateRecord());
    record.folderTemplate = value;
    return store(path, record);
}

Expected<void, SuiteError> FolderTemplateStore::setSort(std::optional<ListingSortOrder> sort, const QString& folder)
{
    const QString path = FilePath::normalize(folder);
    FolderTemplateRecord record = m_state->recordAt(path).value_or(FolderTemplateRecord());
    record.sort = sort;
    return store(path, record);
}

Expected<void, SuiteError> FolderTemplateStore::clear(const QString& folder)
{
    const QString path = FilePath::normalize(folder);
    changeFallback(path, std::nullopt);
    const auto removed = m_state->attributes->remove(path);
    if (!removed && !FolderTemplateAttributes::fallsBack(removed.error()))
        return Unexpected(posixError(removed.error()));
    return {};
}

namespace {

struct WalkResult {
    SubfolderApplyReport report;
    QList<std::pair<QString, FolderTemplateRecord>> fellBack;
};

}  // namespace

IoJob<SubfolderApplyReport> FolderTemplateStore::apply(FolderTemplate value, const QString& folder,
                                                       std::shared_ptr<const FileSystemService> fs, Progress progress)
{
    std::stop_source source;
    const QString root = FilePath::normalize(folder);
    const auto own = m_state->recordAt(root);
    const FolderTemplateRecord record{value, own ? own->sort : std::nullopt};
    const QFuture<WalkResult> walk =
        QtConcurrent::run(&ioThreadPool(), [state = m_state, fs = std::move(fs), progress = std::move(progress), root,
                                            record, stop = source.get_token()] {
            WalkResult result;
            const QByteArray bytes = record.toBytes();
            std::deque<QString> queue{root};
            int handled = 0;
            while (!queue.empty()) {
                if (stop.stop_requested()) {
                    result.report.cancelled = true;
                    break;
                }
                const QString current = queue.front();
                queue.pop_front();
                const auto listing = fs->contents(current, stop);
                if (!listing) {
                    if (std::holds_alternative<Cancelled>(listing.error())) {
                        result.report.cancelled = true;
                        break;
                    }
                    continue;
                }
                for (const FileEntry& entry : *listing) {
                    if (!entry.isDirectory || entry.isPackage || entry.isSymbolicLink)
                        continue;
                    const auto written = state->attributes->write(entry.id, bytes);
                    if (written)
                        ++result.report.written;
                    else if (FolderTemplateAttributes::fallsBack(written.error())) {
                        ++result.report.fellBack;
                        result.fellBack.append({entry.id, record});
                    } else
                        ++result.report.failed;
                    ++handled;
                    queue.push_back(entry.id);
                }
                if (progress)
                    progress(handled);
            }
            return result;
        });
    auto promise = std::make_shared<QPromise<SubfolderApplyReport>>();
    promise->start();
    QFuture<SubfolderApplyReport> future = promise->future();
    whenFinished(walk, this, [this, promise](const std::optional<WalkResult>& result) {
        if (!result) {
            promise->finish();
            return;
        }
        if (!result->fellBack.isEmpty()) {
            {
                QMutexLocker lock(&m_state->mutex);
                for (const auto& [path, record] : result->fellBack)
                    m_state->fallback.insert(path, record);
                if (!m_isLoaded)
                    for (const auto& entry : result->fellBack)
                        m_changedBeforeLoad.insert(entry.first);
            }
            Q_EMIT fallbackChanged();
            if (m_isLoaded)
                save();
        }
        promise->addResult(result->report);
        promise->finish();
    });
    return IoJob<SubfolderApplyReport>(std::move(future), std::move(source));
}

}  // namespace qv::explorer

#include "moc_FolderTemplateStore.cpp"
