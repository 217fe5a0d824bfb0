#include "Satellites/RetainedDraftsWatch.h"

#include "ExplorerCore/DirectoryWatching.h"
#include "NotesCore/FileDraftStorage.h"

namespace qv::satellites {

RetainedDraftsWatch::RetainedDraftsWatch(const QString& folder, std::chrono::nanoseconds window,
                                         explorer::Coalescer::Now now, explorer::Coalescer::Schedule schedule,
                                         std::function<void()> reload)
    : m_folder(folder),
      m_watcher(std::make_unique<explorer::VnodeDirectoryWatcher>(window, std::move(now), std::move(schedule)))
{
    // A folder that cannot be made is simply not watched below.
    (void)notes::FileDraftStorage::makeDirectory(folder);
    // A draft rewritten in place is only written and closed: no name appears or goes.
    m_watcher->setSeesClosedWrites(true);
    // The watcher drops a key whose folder went; the reload then finds it missing and lists nothing.
    m_watcher->watch(folder, reload, reload);
    m_started = m_watcher->isWatching(folder);
}

RetainedDraftsWatch::~RetainedDraftsWatch() = default;

bool RetainedDraftsWatch::isWatching() const
{
    return m_watcher->isWatching(m_folder);
}

}  // namespace qv::satellites
