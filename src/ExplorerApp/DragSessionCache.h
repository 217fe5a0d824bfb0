#pragma once

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "ExplorerApp/DragOperations.h"

class QMimeData;

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

/// What a view knows of a drag while answering it. Qt gives a drag no number of its own: a view takes a new
/// `DragSessionCache::nextDragSequence()` each time a drag enters it.
struct DraggingInfo {
    qint64 sequence = 0;
    const QMimeData* data = nullptr;
    DragOperations sourceMask;
};

/// Reading the files of a drag: the local files of its text/uri-list, each taken once (a file named as
/// "file:///a" and as "file://localhost/a" is one). Linux has no file reference URLs, so none is ever resolved.
class DragPasteboard final {
public:
    DragPasteboard() = delete;

    /// The paths, in order; logs what it read.
    static QStringList urls(const QMimeData* data);
    static bool hasFiles(const QMimeData* data);
};

/// Keeps what answering one drag needs: the dragged paths, read once per drag, and the volumes of the paths asked
/// about, looked up on the I/O pool without ever holding up a drag callback. `clear()` ends the drag: lookups
/// still running are dropped when they come back. Main thread only.
class DragSessionCache final : public QObject {
    Q_OBJECT

public:
    explicit DragSessionCache(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent = nullptr);

    /// A new number for a drag entering a view.
    static qint64 nextDragSequence();

    QStringList urls(const DraggingInfo& info);
    /// The volume when known; none at once while it is being looked up (the lookup starts on the first call).
    std::optional<QString> identifier(const QString& path);
    /// The volume every path shares when all are known and equal; starts at most one lookup a call.
    std::optional<QString> sharedIdentifier(const QStringList& paths);
    void clear();
    /// Lookups started since creation.
    int lookupsStarted() const { return m_lookupsStarted; }

Q_SIGNALS:
    /// A lookup came back, kept or (from an earlier drag) dropped.
    void lookupFinished(const QString& path, bool kept);

private:
    void startLookup(const QString& path);
    static QCoro::Task<> lookUp(QPointer<DragSessionCache> self, std::shared_ptr<const explorer::FileSystemService> fs,
                                QString path, qint64 generation);

    std::shared_ptr<const explorer::FileSystemService> m_fs;
    QHash<QString, std::optional<QString>> m_answers;
    QSet<QString> m_pending;
    qint64 m_generation = 0;
    std::optional<qint64> m_cachedSequence;
    QStringList m_cachedUrls;
    int m_lookupsStarted = 0;
};

}  // namespace qv::explorerapp
