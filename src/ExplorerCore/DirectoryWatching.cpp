#include "ExplorerCore/DirectoryWatching.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

constexpr uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t kVanishMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

VnodeDirectoryWatcher::VnodeDirectoryWatcher(std::chrono::nanoseconds window, Coalescer::Now now,
                                             Coalescer::Schedule schedule, QObject* parent)
    : QObject(parent), m_window(window), m_now(std::move(now)), m_schedule(std::move(schedule))
{
    m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VnodeDirectoryWatcher::readEvents);
}

VnodeDirectoryWatcher::~VnodeDirectoryWatcher()
{
    stopAll();
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void VnodeDirectoryWatcher::watch(const QString& key, std::function<void()> onChange, std::function<void()> onVanished)
{
    stop(key);
    if (m_fd < 0)
        return;
    const QByteArray path = FileNameCodec::encode(key);
    const uint32_t mask = kChangeMask | (m_seesClosedWrites ? IN_CLOSE_WRITE : 0u);
    const int descriptor =
        ::inotify_add_watch(m_fd, path.constData(), mask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (descriptor < 0)
        return;
    ++m_users[descriptor];
    m_watches.emplace(key,
                      Watch{descriptor, std::make_unique<Coalescer>(m_window, m_now, m_schedule, std::move(onChange)),
                            std::move(onVanished)});
    if (onRegistered)
        onRegistered(key);
}

void VnodeDirectoryWatcher::stop(const QString& key)
{
    const auto it = m_watches.find(key);
    if (it == m_watches.end())
        return;
    const int descriptor = it->second.descriptor;
    it->second.coalescer->cancel();
    m_watches.erase(it);
    release(descriptor, false);
}

void VnodeDirectoryWatcher::stopAll()
{
    QStringList keys;
    for (const auto& [key, watch] : m_watches)
        keys << key;
    for (const QString& key : keys)
        stop(key);
}

void VnodeDirectoryWatcher::release(int descriptor, bool kernelDropped)
{
    const auto users = m_users.find(descriptor);
    if (users == m_users.end())
        return;
    if (--*users > 0)
        return;
    m_users.erase(users);
    // The IN_IGNORED this causes names a descriptor no key uses any more, and is passed over.
    if (!kernelDropped)
        ::inotify_rm_watch(m_fd, descriptor);
}

QStringList VnodeDirectoryWatcher::keysOf(int descriptor) const
{
    QStringList keys;
    for (const auto& [key, watch] : m_watches)
        if (watch.descriptor == descriptor)
            keys << key;
    return keys;
}

void VnodeDirectoryWatcher::vanish(int descriptor)
{
    std::vector<std::function<void()>> actions;
    for (const QString& key : keysOf(descriptor)) {
        const auto it = m_watches.find(key);
        it->second.coalescer->cancel();
        actions.push_back(std::move(it->second.onVanished));
        m_watches.erase(it);
    }
    m_users.remove(descriptor);
    ::inotify_rm_watch(m_fd, descriptor);
    for (auto& action : actions)
        if (action)
            action();
}

void VnodeDirectoryWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every watch may have changed.
                const double now = m_now();
                for (auto& [key, watch] : m_watches)
                    watch.coalescer->signal(now);
                Q_EMIT overflowed();
                continue;
            }
            if (!m_users.contains(event->wd))
                continue;
            if (event->mask & kVanishMask) {
                vanish(event->wd);
                continue;
            }
            // A close-write arrives only from a watch that asked for it.
            const bool childChanged = event->len > 0 && (event->mask & ((kChangeMask & ~IN_ATTRIB) | IN_CLOSE_WRITE));
            const bool ownAttributes = event->len == 0 && (event->mask & IN_ATTRIB);
            if (!childChanged && !ownAttributes)
                continue;
            const double now = m_now();
            for (const QString& key : keysOf(event->wd))
                m_watches.find(key)->second.coalescer->signal(now);
        }
    }
}

void FakeDirectoryWatcher::watch(const QString& key, std::function<void()> onChange, std::function<void()> onVanished)
{
    if (!m_watched.contains(key))
        m_watched.append(key);
    m_handlers.insert(key, Handlers{std::move(onChange), std::move(onVanished)});
}

void FakeDirectoryWatcher::stop(const QString& key)
{
    m_watched.removeAll(key);
    m_handlers.remove(key);
}

void FakeDirectoryWatcher::simulateChange(const QString& key)
{
    const auto it = m_handlers.constFind(key);
    if (it != m_handlers.constEnd() && it->onChange)
        it->onChange();
}

void FakeDirectoryWatcher::simulateVanish(const QString& key)
{
    const auto it = m_handlers.constFind(key);
    if (it == m_handlers.constEnd())
        return;
    const Handlers taken = *it;
    stop(key);
    if (taken.onVanished)
        taken.onVanished();
}

}  // namespace qv::explorer

#include "moc_DirectoryWatching.cpp"
