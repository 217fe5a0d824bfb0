#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>

#include "NotesCore/DraftRecord.h"
#include "NotesCore/DraftStoreError.h"
#include "NotesCore/RetainedDraft.h"
#include "NotesCore/StartupBehavior.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notes {

class DraftStorage;
struct TextDocument;

/// The policy over a draft storage: writes each tab's draft, keeps the draft of a closed tab, enforces the
/// size limit, and at launch cleans the stored drafts by age, by the presence of their files and by the
/// startup setting before handing back those to reopen. Never fails: every failure is recorded (`lastError`,
/// `errorCount`) and announced through `errorRecorded`. Main thread only.
class DraftStore final : public QObject {
    Q_OBJECT
public:
    /// Largest draft text, in UTF-16 units of the text a record stores.
    static constexpr qsizetype maxDraftLength = 8388608;
    using FileExists = std::function<bool(const QString& path)>;
    /// Whether anything exists at the path (a folder counts).
    static bool systemFileExists(const QString& path);

    /// The retention is stored as given; the storage's write-error handler is taken over.
    DraftStore(std::shared_ptr<DraftStorage> storage, qint64 orphanRetentionDays, bool keepsOrphanDrafts,
               FileExists fileExists = &DraftStore::systemFileExists, QObject* parent = nullptr);
    ~DraftStore() override;

    qint64 orphanRetentionDays() const { return m_orphanRetentionDays; }
    bool keepsOrphanDrafts() const { return m_keepsOrphanDrafts; }
    /// Clamped to 1...365. Takes effect at the next launch call.
    void setOrphanRetentionDays(qint64 days);
    void setKeepsOrphanDrafts(bool keeps);
    std::optional<DraftError> lastError() const { return m_lastError; }
    qint64 errorCount() const { return m_errorCount; }

    /// Writes a tab's draft. A text over the limit records `DraftStoreError` and leaves the earlier draft.
    void save(const TextDocument& document, qint64 tabOrder, WallClock::time_point now,
              std::optional<WallClock::time_point> closedAt = std::nullopt,
              std::optional<QUuid> windowID = std::nullopt);
    /// Writes the draft of a tab being closed, closed now. False when the text was over the limit: its draft
    /// is deleted instead.
    bool retire(const TextDocument& document, qint64 tabOrder, WallClock::time_point now,
                std::optional<QUuid> windowID = std::nullopt);
    void discard(const QUuid& id);
    /// Records the failure of a draft whose text is over the limit, for a caller that measured the text
    /// before building its document.
    void refuseTooLarge();
    /// Returns when every write and delete made before has finished and a failure among them is recorded.
    void drain();
    /// As `drain`, waiting at most `bound`: false when some were still running then (they go on).
    bool drainWithin(std::chrono::milliseconds bound);

    /// What a launch reopens, and the open drafts it cannot because their file is gone (kept within the retention).
    struct Launch {
        QList<DraftRecord> reopened;
        QList<DraftRecord> unavailable;
    };

    /// The launch call: prunes, then returns the drafts to reopen, sorted. Under `startFresh` nothing is
    /// reopened: clean open drafts are deleted and unsaved ones retired (closed now), so that they are listed
    /// with the kept drafts and expire like them.
    QList<DraftRecord> pruneAndStart(StartupBehavior behavior, WallClock::time_point now);
    /// As pruneAndStart, with the drafts left behind for a missing file when the session is restored.
    Launch pruneAndLaunch(StartupBehavior behavior, WallClock::time_point now);
    /// As pruneAndStart without the pruning.
    QList<DraftRecord> startSession(StartupBehavior behavior, WallClock::time_point now);
    /// Drafts that can be reopened now, sorted; nothing changes.
    QList<DraftRecord> restore(WallClock::time_point now);
    /// Open drafts whose file is missing, within the retention, sorted.
    QList<DraftRecord> unavailableDrafts(WallClock::time_point now);
    void pruneOrphans(WallClock::time_point now, StartupBehavior behavior);
    QList<DraftRecord> allStoredRecords();
    /// Kept drafts for display, newest first; no retention applied, no file tested.
    QList<RetainedDraft> retainedDrafts();

Q_SIGNALS:
    void errorRecorded(const qv::notes::DraftError& error);

private:
    using Presence = QHash<QString, bool>;
    struct Split {
        QList<DraftRecord> available;
        QList<DraftRecord> unavailable;
    };

    void record(const DraftError& error);
    std::optional<QList<DraftRecord>> readAll();
    bool fileExists(const QString& path, Presence& presence) const;
    double retentionSeconds() const;
    QList<DraftRecord> prune(const QList<DraftRecord>& records, StartupBehavior behavior, WallClock::time_point now,
                             Presence& presence);
    Split split(const QList<DraftRecord>& records, WallClock::time_point now, Presence& presence) const;
    /// `records` without the clean open drafts that name a file another open draft reopens, which are deleted.
    QList<DraftRecord> dropRepeatedFiles(const QList<DraftRecord>& records);
    QList<DraftRecord> start(QList<DraftRecord> records, StartupBehavior behavior, WallClock::time_point now,
                             Presence& presence);

    qint64 m_orphanRetentionDays;
    bool m_keepsOrphanDrafts;
    std::shared_ptr<DraftStorage> m_storage;
    FileExists m_fileExists;
    std::optional<DraftError> m_lastError;
    qint64 m_errorCount = 0;
};

/// Tab order, then last update, then the id's text.
bool precedes(const DraftRecord& a, const DraftRecord& b);

}  // namespace qv::notes

Q_DECLARE_METATYPE(qv::notes::DraftError)
