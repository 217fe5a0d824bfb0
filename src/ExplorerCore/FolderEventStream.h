#pragma once

#include <chrono>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "ExplorerCore/TreeFolderWatch.h"

namespace qv::explorer {

class VnodeDirectoryWatcher;

/// The tree's folder events: one inotify watch per listed folder (not recursive: the tree watches only what it
/// shows), events gathered for `latency` and delivered as one batch on the main thread. A change inside a folder
/// names the folder; a watched folder that goes away names its parent with `mustRescan`, and lost events
/// (the kernel's queue overflowed) name every watched folder with `mustRescan`. Main thread.
class FolderEventStream final : public QObject {
    Q_OBJECT

public:
    /// Not watching yet.
    explicit FolderEventStream(std::chrono::milliseconds latency, QObject* parent = nullptr);
    ~FolderEventStream() override;

    /// Keeps the running watches for an unchanged list; else watches the new list from now on.
    void watch(const QStringList& paths);
    /// Stops watching and forgets the paths; a batch being gathered is dropped.
    void stop();
    const QStringList& paths() const { return m_paths; }

    /// `realpath`, or the path itself when that fails.
    static QString realPath(const QString& path);
    /// The mount points of network file systems, from the mount table (a file read, never a network call).
    static QStringList remoteMountPoints();

Q_SIGNALS:
    void eventsArrived(const QList<qv::explorer::TreeFolderWatch::Event>& events);

private:
    void add(const TreeFolderWatch::Event& event);
    void deliver();

    VnodeDirectoryWatcher* m_watcher = nullptr;
    QStringList m_paths;
    QList<TreeFolderWatch::Event> m_pending;
    QTimer m_batch;
};

}  // namespace qv::explorer
