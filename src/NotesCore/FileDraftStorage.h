#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QString>

#include "NotesCore/DraftStorage.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"

namespace qv::notes {

/// Drafts as JSON files in one folder, named by id. Writes and removals are queued in call order on the
/// serial executor "app.quorvelle.notes.drafts", or on one the caller shares, and return at once (records are
/// encoded there too); `all` and `drain` wait for the queue, `drainWithin` for a bounded time. Once a bounded wait
/// gave up, the storage leaves the writes still queued to finish on their own when it goes (or to end with the
/// process) rather than wait for them again: each job holds the state it uses. The folder is made 0700 on the first write (and again when it disappears: a
/// failed write re-creates it and tries once more), files are 0600, written to an exclusive temporary file,
/// synced, renamed over the old one, and the folder synced after the rename, so that a write reported done
/// survives a power cut. A failure on the queue is recorded and reaches the write-error handler once, on the main thread:
/// through a queued call (dropped when the storage is gone first), or at the next remove, all or drain.
/// Every call is made on the main thread.
class FileDraftStorage final : public QObject, public DraftStorage {
    Q_OBJECT
public:
    /// `$XDG_DATA_HOME/Quorvelle/Notes` (the data folder of the platform's standard paths).
    static QString defaultDirectory();
    /// Makes `directory` as the storage makes its folder before the first write: the missing folders 0700, from the
    /// first missing one down; existing parents are left as they are. The folder itself ends 0700 when it is the
    /// user's. Something other than a folder in the way fails with ENOTDIR.
    [[nodiscard]] static Expected<void, SuiteError> makeDirectory(const QString& directory);

    /// Touches no file.
    explicit FileDraftStorage(QString directory, QObject* parent = nullptr);
    /// Writes on `queue`, whose other jobs run in turn with them.
    FileDraftStorage(QString directory, std::shared_ptr<SerialExecutor> queue, QObject* parent = nullptr);
    ~FileDraftStorage() override;

    QString directory() const { return m_directory; }

    Expected<void, SuiteError> write(const DraftRecord& record) override;
    Expected<void, SuiteError> remove(const QUuid& id) override;
    /// Files named "<UPPER-CASE UUID>.json" whose record has that id, in listing order. Other files, hidden
    /// ones and those that do not read or decode are left alone; a folder that cannot be listed gives none.
    Expected<QList<DraftRecord>, SuiteError> all() override;
    void drain() override;
    bool drainWithin(std::chrono::milliseconds bound) override;

    ErrorHandler onWriteError() const override { return m_onWriteError; }
    void setOnWriteError(ErrorHandler handler) override { m_onWriteError = std::move(handler); }

    /// The last failure of any write or remove; never cleared.
    std::optional<SuiteError> lastWriteError() const;

private:
    /// What the queued jobs use: shared with them, so that a job still running after the storage went is safe.
    struct Shared {
        QString directory;
        bool directoryCreated = false;  // on the queue
        mutable std::mutex lock;
        std::optional<SuiteError> stored;
        std::optional<SuiteError> undelivered;
        FileDraftStorage* owner = nullptr;  // under the lock; none once the storage is gone
    };

    // On the queue.
    static Expected<void, SuiteError> ensureDirectory(Shared& shared);
    static Expected<void, SuiteError> writeFile(const Shared& shared, const QString& target, const QByteArray& bytes);
    static Expected<void, SuiteError> syncDirectory(const Shared& shared);
    static void record(Shared& shared, const SuiteError& error);
    QList<DraftRecord> readAll() const;

    void deliverPending();
    template <class F>
    void runAndWait(F&& job);

    QString m_directory;
    ErrorHandler m_onWriteError;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<SerialExecutor> m_queue;
    bool m_gaveUpWaiting = false;
};

}  // namespace qv::notes
