#include "NotesCore/DraftStore.h"

#include <algorithm>

#include <sys/stat.h>

#include <QPointer>

#include "NotesCore/DraftStorage.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/TextDocument.h"
#include "Platform/FileNameCodec.h"

namespace qv::notes {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// In double: stored dates may lie near the ends of the clock's range, where subtracting the ticks would overflow.
double secondsBetween(WallClock::time_point from, WallClock::time_point to)
{
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(to.time_since_epoch()).count()
           - std::chrono::duration_cast<Seconds>(from.time_since_epoch()).count();
}

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QList<DraftRecord> sorted(QList<DraftRecord> records)
{
    std::stable_sort(records.begin(), records.end(), precedes);
    return records;
}

}  // namespace

bool precedes(const DraftRecord& a, const DraftRecord& b)
{
    if (a.tabOrder != b.tabOrder)
        return a.tabOrder < b.tabOrder;
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt < b.updatedAt;
    return idText(a.id) < idText(b.id);
}

bool DraftStore::systemFileExists(const QString& path)
{
    // From the name's bytes: QFileInfo would look for another name when the bytes are not UTF-8, and the draft of a
    // file that is there would be taken for the draft of a missing one.
    struct stat status {};
    return ::stat(FileNameCodec::encode(path).constData(), &status) == 0;
}

DraftStore::DraftStore(std::shared_ptr<DraftStorage> storage, qint64 orphanRetentionDays, bool keepsOrphanDrafts,
                       FileExists fileExists, QObject* parent)
    : QObject(parent), m_orphanRetentionDays(orphanRetentionDays), m_keepsOrphanDrafts(keepsOrphanDrafts),
      m_storage(std::move(storage)), m_fileExists(std::move(fileExists))
{
    qRegisterMetaType<DraftError>();
    m_storage->setOnWriteError([self = QPointer<DraftStore>(this)](const SuiteError& error) {
        if (self)
            self->record(error);
    });
}

DraftStore::~DraftStore() = default;

void DraftStore::setOrphanRetentionDays(qint64 days)
{
    m_orphanRetentionDays = std::clamp(days, NotesSettings::minRetentionDays, NotesSettings::maxRetentionDays);
}

void DraftStore::setKeepsOrphanDrafts(bool keeps)
{
    m_keepsOrphanDrafts = keeps;
}

void DraftStore::record(const DraftError& error)
{
    m_lastError = error;
    ++m_errorCount;
    Q_EMIT errorRecorded(error);
}

void DraftStore::save(const TextDocument& document, qint64 tabOrder, WallClock::time_point now,
                      std::optional<WallClock::time_point> closedAt, std::optional<QUuid> windowID)
{
    const DraftRecord draft(document, tabOrder, now, closedAt, windowID);
    if (draft.text.size() > maxDraftLength) {
        record(DraftStoreError{maxDraftLength});
        return;
    }
    if (auto written = m_storage->write(draft); !written)
        record(written.error());
}

bool DraftStore::retire(const TextDocument& document, qint64 tabOrder, WallClock::time_point now,
                        std::optional<QUuid> windowID)
{
    const DraftRecord draft(document, tabOrder, now, now, windowID);
    if (draft.text.size() > maxDraftLength) {
        if (auto removed = m_storage->remove(document.draftID); !removed)
            record(removed.error());
        record(DraftStoreError{maxDraftLength});
        return false;
    }
    if (auto written = m_storage->write(draft); !written)
        record(written.error());
    return true;
}

void DraftStore::refuseTooLarge()
{
    record(DraftStoreError{maxDraftLength});
}

void DraftStore::discard(const QUuid& id)
{
    if (auto removed = m_storage->remove(id); !removed)
        record(removed.error());
}

void DraftStore::drain()
{
    m_storage->drain();
}

bool DraftStore::drainWithin(std::chrono::milliseconds bound)
{
    return m_storage->drainWithin(bound);
}

std::optional<QList<DraftRecord>> DraftStore::readAll()
{
    auto records = m_storage->all();
    if (!records) {
        record(records.error());
        return std::nullopt;
    }
    return std::move(*records);
}

bool DraftStore::fileExists(const QString& path, Presence& presence) const
{
    if (const auto it = presence.constFind(path); it != presence.constEnd())
        return *it;
    const bool exists = m_fileExists(path);
    presence.insert(path, exists);
    return exists;
}

double DraftStore::retentionSeconds() const
{
    return double(m_orphanRetentionDays) * kSecondsPerDay;
}

QList<DraftRecord> DraftStore::prune(const QList<DraftRecord>& records, StartupBehavior behavior,
                                     WallClock::time_point now, Presence& presence)
{
    const double limit = retentionSeconds();
    auto isExpired = [&](WallClock::time_point since) { return secondsBetween(since, now) >= limit; };
    QList<DraftRecord> kept;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const DraftRecord& r = records[i];
        // A failed write or delete stops pruning: what is left stays as it was.
        auto stop = [&](const SuiteError& error) {
            record(error);
            kept += records.mid(i);
            return kept;
        };
        auto drop = [&]() { return m_storage->remove(r.id); };
        if (r.closedAt) {
            if (m_keepsOrphanDrafts && !isExpired(*r.closedAt))
                kept.append(r);
            else if (auto removed = drop(); !removed)
                return stop(removed.error());
        } else if (!r.fileURL) {
            if (behavior == StartupBehavior::startFresh && isExpired(r.updatedAt)) {
                if (auto removed = drop(); !removed)
                    return stop(removed.error());
            } else {
                kept.append(r);
            }
        } else if (fileExists(*r.fileURL, presence)) {
            if (r.missingSince) {
                const DraftRecord found = r.clearingMissing();
                if (auto written = m_storage->write(found); !written)
                    return stop(written.error());
                kept.append(found);
            } else {
                kept.append(r);
            }
        } else if (!r.missingSince) {
            const DraftRecord missing = r.markingMissing(now);
            if (auto written = m_storage->write(missing); !written)
                return stop(written.error());
            kept.append(missing);
        } else if (isExpired(*r.missingSince)) {
            if (auto removed = drop(); !removed)
                return stop(removed.error());
        } else {
            kept.append(r);
        }
    }
    return kept;
}

DraftStore::Split DraftStore::split(const QList<DraftRecord>& records, WallClock::time_point now,
                                    Presence& presence) const
{
    const double limit = retentionSeconds();
    Split result;
    for (const DraftRecord& r : records) {
        if (r.closedAt)
            continue;
        if (!r.fileURL || fileExists(*r.fileURL, presence)) {
            result.available.append(r);
            continue;
        }
        const double age = r.missingSince ? secondsBetween(*r.missingSince, now) : 0.0;
        if (age < limit)
            result.unavailable.append(r);
    }
    result.available = sorted(std::move(result.available));
    result.unavailable = sorted(std::move(result.unavailable));
    return result;
}

QList<DraftRecord> DraftStore::start(QList<DraftRecord> records, StartupBehavior behavior, WallClock::time_point now,
                                     Presence& presence)
{
    if (behavior == StartupBehavior::restoreSession)
        return split(records, now, presence).available;
    // A fresh start reopens nothing. Open drafts with unsaved text would otherwise be reachable by nobody:
    // they are retired, listed with the kept drafts and expire like them.
    for (const DraftRecord& r : records) {
        if (r.closedAt)
            continue;
        const auto done = r.isDirty ? m_storage->write(r.closing(now)) : m_storage->remove(r.id);
        if (!done) {
            record(done.error());
            break;
        }
    }
    return {};
}

QList<DraftRecord> DraftStore::pruneAndStart(StartupBehavior behavior, WallClock::time_point now)
{
    return pruneAndLaunch(behavior, now).reopened;
}

QList<DraftRecord> DraftStore::dropRepeatedFiles(const QList<DraftRecord>& records)
{
    // One tab per file comes back. Two open drafts name one file when a launch that opened files left the session
    // before it in the store and a file was opened again. A clean draft holds no text: it gives way to an unsaved
    // draft of its file, else to the clean one written last.
    QHash<QString, const DraftRecord*> kept;
    for (const DraftRecord& r : records) {
        if (r.closedAt || !r.fileURL)
            continue;
        const DraftRecord*& chosen = kept[*r.fileURL];
        if (!chosen || (!chosen->isDirty && (r.isDirty || r.updatedAt > chosen->updatedAt)))
            chosen = &r;
    }
    QList<DraftRecord> result;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const DraftRecord& r = records[i];
        const bool repeated = !r.closedAt && r.fileURL && !r.isDirty && kept.value(*r.fileURL) != &r;
        if (!repeated) {
            result.append(r);
            continue;
        }
        if (auto removed = m_storage->remove(r.id); !removed) {
            record(removed.error());
            return result + records.mid(i);
        }
    }
    return result;
}

DraftStore::Launch DraftStore::pruneAndLaunch(StartupBehavior behavior, WallClock::time_point now)
{
    const auto records = readAll();
    if (!records)
        return {};
    Presence presence;
    QList<DraftRecord> kept = prune(*records, behavior, now, presence);
    if (behavior == StartupBehavior::restoreSession)
        kept = dropRepeatedFiles(kept);
    Launch launch;
    if (behavior == StartupBehavior::restoreSession)
        launch.unavailable = split(kept, now, presence).unavailable;
    launch.reopened = start(kept, behavior, now, presence);
    return launch;
}

QList<DraftRecord> DraftStore::startSession(StartupBehavior behavior, WallClock::time_point now)
{
    const auto records = readAll();
    if (!records)
        return {};
    Presence presence;
    return start(*records, behavior, now, presence);
}

QList<DraftRecord> DraftStore::restore(WallClock::time_point now)
{
    const auto records = readAll();
    if (!records)
        return {};
    Presence presence;
    return split(*records, now, presence).available;
}

QList<DraftRecord> DraftStore::unavailableDrafts(WallClock::time_point now)
{
    const auto records = readAll();
    if (!records)
        return {};
    Presence presence;
    return split(*records, now, presence).unavailable;
}

void DraftStore::pruneOrphans(WallClock::time_point now, StartupBehavior behavior)
{
    const auto records = readAll();
    if (!records)
        return;
    Presence presence;
    prune(*records, behavior, now, presence);
}

QList<DraftRecord> DraftStore::allStoredRecords()
{
    const auto records = readAll();
    if (!records)
        return {};
    return sorted(*records);
}

QList<RetainedDraft> DraftStore::retainedDrafts()
{
    const auto records = readAll();
    if (!records)
        return {};
    QList<RetainedDraft> drafts;
    for (const DraftRecord& r : *records) {
        const auto since = r.closedAt ? r.closedAt : r.missingSince;
        if (!since)
            continue;
        drafts.append(RetainedDraft(r.id, r.listingName(), *since, {r.tabOrder, r.updatedAt, idText(r.id)}));
    }
    std::stable_sort(drafts.begin(), drafts.end(), [](const RetainedDraft& a, const RetainedDraft& b) {
        if (a.since != b.since)
            return a.since > b.since;
        return a.tieBreaker() < b.tieBreaker();
    });
    return drafts;
}

}  // namespace qv::notes

#include "moc_DraftStore.cpp"
