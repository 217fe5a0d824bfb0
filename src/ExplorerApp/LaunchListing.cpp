#include "ExplorerApp/LaunchListing.h"

#include <array>
#include <cerrno>
#include <mutex>

#include <sys/inotify.h>
#include <unistd.h>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorerapp {

namespace {

// Whatever changes what a listing shows: names coming and going, and the items' contents and facts. Reading the
// folder and its items (access, open, close without writing) is left out, so the read does not see itself.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB
                              | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

std::mutex slotLock;
std::unique_ptr<LaunchListing> slot;

}  // namespace

LaunchListing::LaunchListing(std::shared_ptr<const explorer::FileSystemService> fs, const QString& folder)
    : m_folder(explorer::FilePath::normalize(folder))
{
    if (!fs)
        return;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return;
    // Before the read, so that a change while it runs is seen too.
    if (::inotify_add_watch(watch, FileNameCodec::encode(m_folder).constData(), kChanges | IN_ONLYDIR) < 0) {
        ::close(watch);
        return;
    }
    m_watch = watch;
    m_job = runIo([fs = std::move(fs), folder = m_folder](std::stop_token stop) { return fs->contents(folder, stop); });
}

LaunchListing::~LaunchListing()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

bool LaunchListing::unchanged()
{
    if (m_watch < 0 || m_changed)
        return false;
    alignas(inotify_event) std::array<char, 4096> events;
    const ssize_t got = ::read(m_watch, events.data(), events.size());
    // Any event, an overflow included, is a change; only "nothing to read" says there was none.
    m_changed = got != -1 || errno != EAGAIN;
    return !m_changed;
}

void LaunchListing::begin(std::shared_ptr<const explorer::FileSystemService> fs, const QString& folder)
{
    auto listing = std::make_unique<LaunchListing>(std::move(fs), folder);
    const std::lock_guard lock(slotLock);
    slot = listing->isReading() ? std::move(listing) : nullptr;
}

std::unique_ptr<LaunchListing> LaunchListing::take(const QString& folder)
{
    std::unique_ptr<LaunchListing> taken;
    {
        const std::lock_guard lock(slotLock);
        taken = std::move(slot);
    }
    if (!taken || taken->folder() != explorer::FilePath::normalize(folder))
        return nullptr;
    return taken;
}

}  // namespace qv::explorerapp
