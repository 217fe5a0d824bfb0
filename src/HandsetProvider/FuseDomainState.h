#pragma once

// The file-system layer's state, shared by its request handlers; private to the library.

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

#include <QHash>

#include "HandsetProvider/ContentCache.h"
#include "HandsetProvider/FuseDomain.h"
#include "HandsetProvider/PhonesProviderExtension.h"
#include "Platform/FileNameCodec.h"

namespace qv::handsetprovider {

enum class UploadState { done, pending, failed };

struct FuseNode {
    /// Empty until the agent's record names the item (a file created here).
    QString id;
    fuse_ino_t parent = 0;
    QByteArray name;
    std::optional<PhoneItem> item;
    bool folder = false;
    quint64 lookups = 0;
    int opens = 0;
    int writers = 0;
    /// The staged file, empty when there is none.
    QString staged;
    bool dirty = false;
    bool uploading = false;
    UploadState upload = UploadState::done;
    int uploadErrno = 0;
    quint64 uploadsFinished = 0;
    std::vector<std::function<void()>> afterUpload;
};

struct FuseEntry {
    QByteArray name;
    fuse_ino_t ino = 0;
    /// The record the listing gave; none for a staged file not on the phone.
    std::optional<PhoneItem> item;
};

struct FuseListing {
    std::chrono::steady_clock::time_point fetched;
    /// Read again at the next request; its entries stay for the requests already waiting on it.
    bool stale = false;
    std::vector<FuseEntry> entries;
    /// Each entry's place in `entries`, by name.
    QHash<QByteArray, qsizetype> byName;
};

struct FuseHandle {
    fuse_ino_t ino = 0;
    int fd = -1;
    bool writer = false;
    bool wrote = false;
    /// The cached contents file this handle pins, if any.
    QString cached;
};

struct FuseDirHandle {
    std::vector<std::pair<QByteArray, struct stat>> entries;
};

/// A queue of kernel notifications, sent from a thread of its own: a notification waits for the folder's lock,
/// which a request may hold while it waits for an answer that the thread sending it would deliver.
class FuseNotifier final {
public:
    void start();
    void post(std::function<void()> task);
    void stopAndJoin();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

struct FuseDomain::State : std::enable_shared_from_this<FuseDomain::State> {
    static constexpr double kTimeout = 1.0;
    static constexpr fuse_ino_t kRoot = FUSE_ROOT_ID;
    static constexpr fuse_ino_t kFirstTemporary = fuse_ino_t(1) << 56;

    FuseDomain::Options options;
    std::unique_ptr<PhonesProviderExtension> extension;
    ContentCache cache;
    QString pendingDirectory;
    QString contentsDirectory;
    uid_t uid = 0;
    gid_t gid = 0;
    struct timespec mounted {};

    fuse_session* session = nullptr;
    /// Cleared once `stop` has unmounted, so that the end does not unmount again (and say it failed).
    std::atomic<bool> sessionMounted = false;
    /// The thread in the loop's wait, while `run` serves; `stop` wakes it until `run` returns.
    std::mutex loopMutex;
    std::condition_variable loopChanged;
    pthread_t loopThread {};
    bool loopRunning = false;
    FuseNotifier notifier;
    std::atomic<bool> stopping = false;

    // Recursive: a refusal may answer the kernel while the state is still held.
    std::recursive_mutex mutex;
    std::condition_variable_any changed;
    std::unordered_map<fuse_ino_t, FuseNode> nodes;
    std::map<fuse_ino_t, FuseListing> listings;
    std::map<fuse_ino_t, std::vector<std::function<void(std::optional<int>)>>> listingWaiters;
    std::unordered_map<quint64, FuseHandle> handles;
    quint64 nextHandle = 1;
    fuse_ino_t nextTemporary = kFirstTemporary;
    /// Requests not yet answered, and the number each was given, so a late answer never reaches a reused request.
    std::unordered_map<fuse_req_t, quint64> live;
    quint64 nextRequest = 1;
    std::optional<QByteArray> anchor;
    /// The session-bus name the root's attribute tells; empty while there is none.
    QString busName;
    quint64 expiries = 0;

    explicit State(FuseDomain::Options options);

    // Requests: a request is tracked from its start; the first answer claims it.
    quint64 track(fuse_req_t req);
    bool claim(fuse_req_t req, quint64 token);
    void replyError(fuse_req_t req, quint64 token, int error);
    void replyEntry(fuse_req_t req, quint64 token, fuse_ino_t ino);
    void replyAttr(fuse_req_t req, quint64 token, fuse_ino_t ino);

    // Nodes, under the lock.
    static fuse_ino_t inodeOf(const QString& identifier);
    fuse_ino_t nodeFor(const PhoneItem& item, fuse_ino_t parent, const QByteArray& name);
    struct stat attrLocked(fuse_ino_t ino) const;
    quint32 capabilitiesLocked(fuse_ino_t ino) const;
    QString relativePathLocked(fuse_ino_t ino) const;
    UploadState uploadStateLocked(fuse_ino_t ino) const;
    void forgetLocked(fuse_ino_t ino, quint64 count);

    // Listings: `done` runs once the folder's listing is fresh, or with the errno that stopped it.
    void withListing(fuse_ino_t folder, std::function<void(std::optional<int> error)> done);
    void storeListing(fuse_ino_t folder, const std::vector<PhoneItem>& items, bool stale);
    /// The next request reads the folder again. Never dropped: a request that waited for the listing reads it
    /// after the wait, and a change in between must not leave it an empty folder.
    void staleListingLocked(fuse_ino_t folder);
    /// The node's item, fetched when the cache has none.
    void withItem(fuse_ino_t ino, std::function<void(std::optional<int> error)> done);
    /// Runs `task` now, or when the node's upload in flight ends.
    void afterUpload(fuse_ino_t ino, std::function<void()> task);

    // Staging and uploads.
    std::optional<QString> stagedPathFor(fuse_ino_t ino);
    void startUpload(fuse_ino_t ino);
    /// Sends what the staged file holds when it changed since it was last sent, after an upload in flight ends, and
    /// calls `done` with the phone's answer: 0 when the phone has every byte, else the errno of the failure (also of
    /// an earlier one that nothing changed since). Never waits; `done` runs on the thread of the agent's answer or
    /// on this one. However long the upload takes, nothing is told done before the phone confirmed it.
    void sendThen(fuse_ino_t ino, std::function<void(int error)> done);
    /// After the node's last writing handle is released: sends what was not sent, or lets the staged file go once
    /// the phone has it.
    void writersReleased(fuse_ino_t ino);

    // Catalogue changes.
    void workingSetChanged();
    void expireAll();
    void fetchAnchor();

    void invalidateFolder(fuse_ino_t folder);
};

inline QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

/// The errno the kernel gets for an extension's error.
int errnoOf(const ProviderError& error);

const fuse_lowlevel_ops& fuseOperations();

}  // namespace qv::handsetprovider
