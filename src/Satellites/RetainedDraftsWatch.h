#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>

#include "ExplorerCore/Coalescer.h"

namespace qv::explorer {
class VnodeDirectoryWatcher;
}

namespace qv::satellites {

/// The watch on the editor's drafts folder while the agent lists its kept drafts. It makes the folder first, as
/// the draft storage makes it before its first write (a failure is ignored), then watches it with inotify: a burst
/// of changes inside (a file made, removed, moved, or written and closed) gives one `reload`, a window after the burst's first change; the folder itself deleted or moved
/// gives one at once, after which nothing more is watched (a folder made again at that path is not followed). Holds
/// one inotify descriptor for its life. Main thread only.
class RetainedDraftsWatch final {
public:
    RetainedDraftsWatch(const QString& folder, std::chrono::nanoseconds window, explorer::Coalescer::Now now,
                        explorer::Coalescer::Schedule schedule, std::function<void()> reload);
    ~RetainedDraftsWatch();
    RetainedDraftsWatch(const RetainedDraftsWatch&) = delete;
    RetainedDraftsWatch& operator=(const RetainedDraftsWatch&) = delete;

    /// False when the folder could not be watched from the start (missing, not a folder, no permission, no inotify).
    bool started() const { return m_started; }
    /// The kernel still holds the watch: the folder has not gone.
    bool isWatching() const;

    static constexpr std::chrono::milliseconds defaultWindow{300};

private:
    QString m_folder;
    std::unique_ptr<explorer::VnodeDirectoryWatcher> m_watcher;
    bool m_started = false;
};

}  // namespace qv::satellites
