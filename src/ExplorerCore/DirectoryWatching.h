#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ExplorerCore/Coalescer.h"

class QSocketNotifier;

namespace qv::explorer {

/// Keeps shown folders in step with the disk: a change inside a watched folder is told once per burst, a folder
/// that goes away once. Keys are the paths exactly as the caller gave them. Main thread only.
class DirectoryWatching {
public:
    virtual ~DirectoryWatching() = default;
    /// Replaces any watch of the same key; neither action of the replaced watch runs.
    virtual void watch(const QString& key, std::function<void()> onChange, std::function<void()> onVanished) = 0;
    /// Ends the watch of the key, without calling either action.
    virtual void stop(const QString& key) = 0;
    void watch(const QString& key, std::function<void()> onChange)
    {
        watch(key, std::move(onChange), [] {});
    }
};

/// Folder watching over one inotify descriptor read on the main thread. A change is a child created, deleted or
/// moved in or out, or the folder's own attributes; a vanish is the folder deleted, moved or unmounted, or its
/// watch dropped by the kernel. inotify keeps one watch per inode, so keys on one folder share it, counted. An
/// inotify watch does not keep a volume from being unmounted.
class VnodeDirectoryWatcher final : public QObject, public DirectoryWatching {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultWindow{200};

    VnodeDirectoryWatcher(std::chrono::nanoseconds window, Coalescer::Now now, Coalescer::Schedule schedule,
                          QObject* parent = nullptr);
    ~VnodeDirectoryWatcher() override;

    using DirectoryWatching::watch;
    /// A folder that cannot be watched (missing, not a folder, no permission) is silently not watched.
    void watch(const QString& key, std::function<void()> onChange, std::function<void()> onVanished) override;
    void stop(const QString& key) override;
    bool isWatching(const QString& key) const { return m_watches.count(key) != 0; }
    void stopAll();
    /// A child file written and closed counts as a change too, for the watches made from now on: for folders whose
    /// files may be rewritten in place, which neither creates nor moves anything.
    void setSeesClosedWrites(bool sees) { m_seesClosedWrites = sees; }

    /// Told with the key once the kernel holds a new watch.
    std::function<void(const QString&)> onRegistered;

Q_SIGNALS:
    /// The kernel's queue overflowed and events were lost: any watched folder may have changed. Every watch is
    /// told a change as well.
    void overflowed();

private:
    struct Watch {
        int descriptor;
        std::unique_ptr<Coalescer> coalescer;
        std::function<void()> onVanished;
    };

    void readEvents();
    void release(int descriptor, bool kernelDropped);
    void vanish(int descriptor);
    QStringList keysOf(int descriptor) const;

    std::chrono::nanoseconds m_window;
    Coalescer::Now m_now;
    Coalescer::Schedule m_schedule;
    int m_fd = -1;
    bool m_seesClosedWrites = false;
    QSocketNotifier* m_notifier = nullptr;
    std::map<QString, Watch> m_watches;
    // Keys per kernel watch.
    QHash<int, int> m_users;
};

/// The in-memory watcher tests drive by hand.
class FakeDirectoryWatcher final : public DirectoryWatching {
public:
    using DirectoryWatching::watch;
    void watch(const QString& key, std::function<void()> onChange, std::function<void()> onVanished) override;
    void stop(const QString& key) override;
    QStringList watched() const { return m_watched; }
    /// Calls the key's change action at once, without coalescing; the watch stays.
    void simulateChange(const QString& key);
    /// Stops the key, then calls its vanish action.
    void simulateVanish(const QString& key);

private:
    struct Handlers {
        std::function<void()> onChange;
        std::function<void()> onVanished;
    };
    QStringList m_watched;
    QHash<QString, Handlers> m_handlers;
};

}  // namespace qv::explorer
