#include "HandsetProvider/FuseDomain.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>

#include "HandsetProvider/AgentChannel.h"
#include "HandsetProvider/FuseDomainState.h"
#include "HandsetProvider/FuseNames.h"
#include "HandsetProvider/HandsetProviderLog.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"

namespace qv::handsetprovider {

namespace {

bool makePrivateFolder(const QString& path)
{
    return QDir().mkpath(path) && ::chmod(native(path).constData(), 0700) == 0;
}

// A mount left by a process that died answers ENOTCONN; it is detached before mounting over it.
void detachDeadMount(const QString& mountPoint)
{
    const auto table = qv::platform::MountTable::read();
    if (!table)
        return;
    const QString clean = QDir::cleanPath(mountPoint);
    bool listed = false;
    for (const auto& row : *table)
        listed = listed || QDir::cleanPath(row.mountPoint) == clean;
    struct stat st {};
    if (!listed || ::stat(native(clean).constData(), &st) == 0 || errno != ENOTCONN)
        return;
    qCInfo(HandsetProviderLog::log, "montagem morta em %s; desligada", qPrintable(clean));
    if (::umount2(native(clean).constData(), MNT_DETACH) == 0)
        return;
    (void)qv::platform::ChildProcess::runAttachedBytes("fusermount3", {{"-u", "-z", native(clean)}});
}

// Wakes the loop's thread out of its wait: its handler does nothing, and it interrupts the system call it lands in.
constexpr int kWakeSignal = SIGUSR2;

void installWakeHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait must end with EINTR
        ::sigaction(kWakeSignal, &action, nullptr);
    });
}

}  // namespace

// ---- notifier

void FuseNotifier::start()
{
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    });
}

void FuseNotifier::post(std::function<void()> task)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    m_tasks.push_back(std::move(task));
    m_wake.notify_one();
}

void FuseNotifier::stopAndJoin()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
}

// ---- state

FuseDomain::State::State(FuseDomain::Options opts)
    : options(std::move(opts)), cache(options.cacheBudget),
      pendingDirectory(QDir(options.stateDirectory).filePath(QStringLiteral("pending"))),
      contentsDirectory(QDir(options.cacheDirectory).filePath(QStringLiteral("contents"))), uid(::getuid()),
      gid(::getgid())
{
    ::clock_gettime(CLOCK_REALTIME, &mounted);
    FuseNode root;
    root.id = Containers::root();
    root.parent = kRoot;
    root.folder = true;
    root.lookups = 1;
    nodes.emplace(kRoot, std::move(root));
}

quint64 FuseDomain::State::track(fuse_req_t req)
{
    quint64 token = 0;
    {
        const std::lock_guard lock(mutex);
        token = nextRequest++;
        live[req] = token;
    }
    fuse_req_interrupt_func(
        req,
        [](fuse_req_t interrupted, void* data) {
            auto* state = static_cast<State*>(data);
            bool mine = false;
            {
                const std::lock_guard lock(state->mutex);
                mine = state->live.erase(interrupted) > 0;
                state->changed.notify_all();
            }
            if (mine)
                fuse_reply_err(interrupted, EINTR);
        },
        this);
    return token;
}

bool FuseDomain::State::claim(fuse_req_t req, quint64 token)
{
    const std::lock_guard lock(mutex);
    const auto it = live.find(req);
    if (it == live.end() || it->second != token)
        return false;
    live.erase(it);
    changed.notify_all();
    return true;
}

void FuseDomain::State::replyError(fuse_req_t req, quint64 token, int error)
{
    if (claim(req, token))
        fuse_reply_err(req, error);
}

void FuseDomain::State::replyEntry(fuse_req_t req, quint64 token, fuse_ino_t ino)
{
    fuse_entry_param entry{};
    {
        const std::lock_guard lock(mutex);
        const auto it = live.find(req);
        if (it == live.end() || it->second != token || !nodes.contains(ino))
            return;
        live.erase(it);
        changed.notify_all();
        ++nodes[ino].lookups;
        entry.ino = ino;
        entry.generation = 1;
        entry.attr = attrLocked(ino);
    }
    entry.attr_timeout = kTimeout;
    entry.entry_timeout = kTimeout;
    fuse_reply_entry(req, &entry);
}

void FuseDomain::State::replyAttr(fuse_req_t req, quint64 token, fuse_ino_t ino)
{
    struct stat st {};
    {
        const std::lock_guard lock(mutex);
        if (!nodes.contains(ino)) {
            const auto it = live.find(req);
            if (it != live.end() && it->second == token) {
                live.erase(it);
                changed.notify_all();
                fuse_reply_err(req, ENOENT);
            }
            return;
        }
        st = attrLocked(ino);
    }
    if (claim(req, token))
        fuse_reply_attr(req, &st, kTimeout);
}

// ---- staging and uploads

std::optional<QString> FuseDomain::State::stagedPathFor(fuse_ino_t ino)
{
    QString relative;
    {
        const std::lock_guard lock(mutex);
        const auto it = nodes.find(ino);
        if (it == nodes.end())
            return std::nullopt;
        if (!it->second.staged.isEmpty())
            return it->second.staged;
        relative = relativePathLocked(ino);
    }
    const QString path = QDir(pendingDirectory).filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return std::nullopt;
    return path;
}

void FuseDomain::State::startUpload(fuse_ino_t ino)
{
    QString identifier;
    QString parent;
    QString name;
    QString staged;
    {
        const std::lock_guard lock(mutex);
        const auto it = nodes.find(ino);
        if (it == nodes.end() || it->second.staged.isEmpty() || it->second.uploading)
            return;
        FuseNode& node = it->second;
        node.uploading = true;
        node.dirty = false;
        node.upload = UploadState::pending;
        identifier = node.id;
        staged = node.staged;
        name = FileNameCodec::decode(node.name);
        const auto up = nodes.find(node.parent);
        parent = up == nodes.end() ? QString() : up->second.id;
    }
    auto finished = [weak = weak_from_this(), ino, staged](std::optional<PhoneItem> item,
                                                           std::optional<ProviderError> error) {
        const auto self = weak.lock();
        if (!self)
            return;
        std::vector<std::function<void()>> waiting;
        fuse_ino_t folder = 0;
        QByteArray entry;
        bool removeStaged = false;
        bool again = false;
        {
            const std::lock_guard lock(self->mutex);
            const auto it = self->nodes.find(ino);
            if (it == self->nodes.end())
                return;
            FuseNode& node = it->second;
            node.uploading = false;
            ++node.uploadsFinished;
            folder = node.parent;
            entry = node.name;
            if (item) {
                node.id = item->itemIdentifier();
                node.item = std::move(item);
                node.uploadErrno = 0;
                node.upload = UploadState::done;
                // A handle still open may write again: the staged file stays until the last one is released.
                if (!node.dirty && node.writers == 0) {
                    removeStaged = true;
                    node.staged.clear();
                }
            } else {
                node.upload = UploadState::failed;
                node.uploadErrno = errnoOf(error.value_or(ProviderError{}));
                qCInfo(HandsetProviderLog::log, "envio falhou (%d); o arquivo fica guardado", node.uploadErrno);
            }
            // Written while it was sent, and no handle left to send it.
            again = node.dirty && node.writers == 0 && !node.staged.isEmpty();
            waiting = std::move(node.afterUpload);
            node.afterUpload.clear();
            self->staleListingLocked(folder);
            self->changed.notify_all();
        }
        if (removeStaged)
            ::unlink(native(staged).constData());
        if (again)
            self->startUpload(ino);
        // The next look-up of the name returns the identifier's inode.
        self->notifier.post([weak, folder, entry] {
            if (const auto s = weak.lock(); s && s->session)
                fuse_lowlevel_notify_inval_entry(s->session, folder, entry.constData(), size_t(entry.size()));
        });
        for (auto& task : waiting)
            task();
    };
    if (identifier.isEmpty())
        extension->createItem(PhonesProviderExtension::Template{name, parent, false, false}, staged,
                              std::move(finished));
    else
        extension->modifyItem(identifier, PhonesProviderExtension::Changes{{}, {}, staged, {}}, std::move(finished));
}

void FuseDomain::State::sendThen(fuse_ino_t ino, std::function<void(int error)> done)
{
    std::unique_lock lock(mutex);
    const auto it = nodes.find(ino);
    if (it == nodes.end()) {
        lock.unlock();
        return done(0);
    }
    FuseNode& node = it->second;
    if (node.uploading) {
        // What is written now may have missed the upload in flight: once it ends, ask again.
        node.afterUpload.push_back([weak = weak_from_this(), ino, done = std::move(done)]() mutable {
            if (const auto self = weak.lock())
                self->sendThen(ino, std::move(done));
        });
        return;
    }
    if (node.staged.isEmpty() || !node.dirty) {
        const int error = node.staged.isEmpty() || node.upload != UploadState::failed ? 0 : node.uploadErrno;
        lock.unlock();
        return done(error);
    }
    // The upload started here carries every byte written so far; its answer is this one's.
    node.afterUpload.push_back([weak = weak_from_this(), ino, done = std::move(done)] {
        int error = EIO;
        if (const auto self = weak.lock()) {
            const std::lock_guard relock(self->mutex);
            const auto found = self->nodes.find(ino);
            error = found == self->nodes.end() ? 0 : found->second.uploadErrno;
        }
        done(error);
    });
    lock.unlock();
    startUpload(ino);
}

void FuseDomain::State::writersReleased(fuse_ino_t ino)
{
    QString dropped;
    bool send = false;
    {
        const std::lock_guard lock(mutex);
        const auto it = nodes.find(ino);
        if (it == nodes.end())
            return;
        FuseNode& node = it->second;
        if (node.writers > 0 || node.uploading || node.staged.isEmpty())
            return;
        if (node.dirty) {
            send = true;
        } else if (node.upload == UploadState::done) {
            dropped = node.staged;
            node.staged.clear();
        }
    }
    if (send)
        startUpload(ino);
    if (!dropped.isEmpty())
        ::unlink(native(dropped).constData());
}

// ---- errors

int errnoOf(const ProviderError& error)
{
    const qv::SuiteError& e = error.error;
    if (e.domain == FileProviderErrors::fileProviderDomain()) {
        switch (e.code) {
        case FileProviderErrors::filenameCollision:
            return EEXIST;
        case FileProviderErrors::insufficientQuota:
            return ENOSPC;
        case FileProviderErrors::serverUnreachable:
            return EHOSTDOWN;
        case FileProviderErrors::noSuchItem:
            return ENOENT;
        case PhonesProviderExtension::directoryNotEmpty:
            return ENOTEMPTY;
        case PhonesProviderExtension::providerNotFound:
            return ENODEV;
        default:
            return EIO;
        }
    }
    if (e.domain == FileProviderErrors::cocoaDomain()) {
        switch (e.code) {
        case FileProviderErrors::fileWriteInvalidFileName:
            return EINVAL;
        case FileProviderErrors::featureUnsupported:
            return EOPNOTSUPP;
        case 3072:  // user cancelled
            return ECANCELED;
        default:
            return EIO;
        }
    }
    return EIO;
}

// ---- the domain

FuseDomain::FuseDomain(Options options) : m_state(std::make_shared<State>(std::move(options))) {}

FuseDomain::~FuseDomain()
{
    m_state->notifier.stopAndJoin();
    if (m_state->session) {
        if (m_state->sessionMounted.exchange(false))
            fuse_session_unmount(m_state->session);
        fuse_session_destroy(m_state->session);
        m_state->session = nullptr;
    }
}

qv::Expected<void, QString> FuseDomain::mount()
{
    State& s = *m_state;
    if (!makePrivateFolder(s.pendingDirectory) || !makePrivateFolder(s.contentsDirectory))
        return std::unexpected(QStringLiteral("the state or cache folder cannot be made"));
    PhonesProviderExtension::Options ext;
    ext.serial = s.options.serial;
    ext.displayName = s.options.displayName;
    ext.client = s.options.client;
    ext.channel = s.options.channel;
    ext.temporaryDirectory = s.contentsDirectory;
    ext.signalWorkingSet = [weak = std::weak_ptr<State>(m_state)] {
        if (const auto self = weak.lock())
            self->workingSetChanged();
    };
    s.extension = std::make_unique<PhonesProviderExtension>(std::move(ext));

    detachDeadMount(s.options.mountPoint);
    QByteArray mountOptions = "fsname=quorvelle-phone,subtype=quorvelle-phone,default_permissions";
    if (s.options.readOnly)
        mountOptions += ",ro";
    std::vector<QByteArray> argv{"quorvelle-handset-provider", "-o", mountOptions};
    std::vector<char*> pointers;
    for (QByteArray& a : argv)
        pointers.push_back(a.data());
    fuse_args args = FUSE_ARGS_INIT(int(pointers.size()), pointers.data());
    s.session = fuse_session_new(&args, &fuseOperations(), sizeof(fuse_lowlevel_ops), m_state.get());
    if (!s.session)
        return std::unexpected(QStringLiteral("no FUSE session"));
    if (fuse_session_mount(s.session, native(s.options.mountPoint).constData()) != 0)
        return std::unexpected(QStringLiteral("the mount at %1 was refused").arg(s.options.mountPoint));
    s.sessionMounted = true;
    s.notifier.start();
    s.fetchAnchor();
    qCInfo(HandsetProviderLog::log, "domínio %s montado em %s", qPrintable(s.options.serial),
           qPrintable(s.options.mountPoint));
    return {};
}

void FuseDomain::run()
{
    State& s = *m_state;
    if (!s.session)
        return;
    installWakeHandler();
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    {
        const std::lock_guard lock(s.loopMutex);
        s.loopThread = ::pthread_self();
        s.loopRunning = true;
    }
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_clone_fd(config, 0);
    fuse_loop_cfg_set_idle_threads(config, 10);
    fuse_session_loop_mt(s.session, config);
    fuse_loop_cfg_destroy(config);
    {
        const std::lock_guard lock(s.loopMutex);
        s.loopRunning = false;
    }
    s.loopChanged.notify_all();
}

void FuseDomain::stop(std::chrono::milliseconds bound)
{
    State& s = *m_state;
    if (s.stopping.exchange(true) || !s.session)
        return;
    {
        std::unique_lock lock(s.mutex);
        s.changed.wait_for(lock, bound, [&] { return s.live.empty(); });
    }
    fuse_session_exit(s.session);
    const QByteArray point = native(s.options.mountPoint);
    if (::umount2(point.constData(), MNT_DETACH) == 0) {
        s.sessionMounted = false;
    } else {
        const auto helper = qv::platform::ChildProcess::runAttachedBytes("fusermount3", {{"-u", "-z", point}});
        if (helper && helper->exitCode == 0)
            s.sessionMounted = false;
    }
    // The lazy unmount ends the connection only once nothing holds the mount: a file open in it, or another mount
    // namespace (a sandbox started after the mount) with a copy of it, keeps it alive and brings the loop no
    // request. The loop's thread waits on a semaphore between requests and rechecks the exit after any interrupted
    // wait; the wake-up is a signal, never a request to the mount, so it cannot block even when the kernel never
    // had the mount served. It is sent again until the loop ends, since one sent just before the wait is lost.
    // The process's end then closes the device, and what still holds the mount gets ENOTCONN.
    std::unique_lock lock(s.loopMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s.loopRunning && std::chrono::steady_clock::now() < deadline) {
        ::pthread_kill(s.loopThread, kWakeSignal);
        s.loopChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
}

QStringList FuseDomain::stagedFiles(const QString& stateDirectory)
{
    const QString pending = QDir(stateDirectory).filePath(QStringLiteral("pending"));
    QStringList files;
    QDirIterator it(pending, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(pending).relativeFilePath(it.next()));
    files.sort();
    return files;
}

}  // namespace qv::handsetprovider
