// The kernel's requests of a phone domain's mount.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>

#include "HandsetProvider/FuseDomainState.h"
#include "HandsetProvider/HandsetProviderLog.h"
#include "Platform/FileNameCodec.h"

namespace qv::handsetprovider {

namespace {

using State = FuseDomain::State;

State& stateOf(fuse_req_t req)
{
    return *static_cast<State*>(fuse_req_userdata(req));
}

// The staged file behind a handle opened for writing, marked as written; -1 for any other handle.
int writtenDescriptor(State& s, fuse_ino_t ino, const fuse_file_info* fi)
{
    const std::lock_guard lock(s.mutex);
    const auto h = s.handles.find(fi->fh);
    if (h == s.handles.end() || !h->second.writer)
        return -1;
    h->second.wrote = true;
    s.nodes[ino].dirty = true;
    return h->second.fd;
}

QByteArray opNative(const QString& path)
{
    return FileNameCodec::encode(path);
}

const char* uploadText(UploadState state)
{
    switch (state) {
    case UploadState::pending:
        return "pending";
    case UploadState::failed:
        return "failed";
    case UploadState::done:
        break;
    }
    return "done";
}

// The node of a name in a folder whose listing is fresh; 0 when there is none.
fuse_ino_t childLocked(State& s, fuse_ino_t folder, const QByteArray& name)
{
    const auto listing = s.listings.find(folder);
    if (listing != s.listings.end()) {
        const auto at = listing->second.byName.constFind(name);
        if (at != listing->second.byName.constEnd())
            return listing->second.entries[size_t(*at)].ino;
    }
    for (const auto& [ino, node] : s.nodes) {
        if (node.parent == folder && ino != State::kRoot && node.name == name && !node.staged.isEmpty()
            && node.id.isEmpty())
            return ino;
    }
    return 0;
}

// Makes sure the node of a listed entry exists, with the listing's item. 0 when the entry is gone.
fuse_ino_t ensureChildLocked(State& s, fuse_ino_t folder, const QByteArray& name)
{
    const fuse_ino_t ino = childLocked(s, folder, name);
    if (ino == 0)
        return 0;
    const auto listing = s.listings.find(folder);
    if (listing != s.listings.end()) {
        const auto at = listing->second.byName.constFind(name);
        if (at != listing->second.byName.constEnd()) {
            const FuseEntry& entry = listing->second.entries[size_t(*at)];
            if (entry.item)
                return s.nodeFor(*entry.item, folder, name);
        }
    }
    FuseNode& node = s.nodes[ino];
    if (node.parent == 0)
        node.parent = folder;
    if (node.name.isEmpty())
        node.name = name;
    return ino;
}

// The items of a fresh listing carry their records in their nodes only once looked up: the listing remembers them.
void lookupAfterListing(State& s, fuse_req_t req, quint64 token, fuse_ino_t folder, const QByteArray& name)
{
    s.withListing(folder, [&s, req, token, folder, name](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        fuse_ino_t ino = 0;
        bool needsItem = false;
        {
            const std::lock_guard lock(s.mutex);
            ino = ensureChildLocked(s, folder, name);
            needsItem = ino != 0 && !s.nodes[ino].item && !s.nodes[ino].id.isEmpty();
            if (ino != 0 && s.nodes[ino].id.isEmpty() && s.nodes[ino].staged.isEmpty()) {
                // An "oN" entry without its node yet: its identifier is the number.
                s.nodes[ino].id = QStringLiteral("o%1").arg(ino - 1);
                needsItem = true;
            }
        }
        if (ino == 0)
            return s.replyError(req, token, ENOENT);
        if (!needsItem)
            return s.replyEntry(req, token, ino);
        s.withItem(ino, [&s, req, token, ino](std::optional<int> failed) {
            if (failed)
                return s.replyError(req, token, *failed);
            {
                const std::lock_guard lock(s.mutex);
                FuseNode& node = s.nodes[ino];
                if (node.item)
                    node.folder = node.item->contentType() == u"inode/directory";
            }
            s.replyEntry(req, token, ino);
        });
    });
}

void opLookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    lookupAfterListing(s, req, token, parent, QByteArray(name));
}

void opForget(fuse_req_t req, fuse_ino_t ino, uint64_t count)
{
    State& s = stateOf(req);
    {
        const std::lock_guard lock(s.mutex);
        s.forgetLocked(ino, count);
    }
    fuse_reply_none(req);
}

void opForgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets)
{
    State& s = stateOf(req);
    {
        const std::lock_guard lock(s.mutex);
        for (size_t i = 0; i < count; ++i)
            s.forgetLocked(forgets[i].ino, forgets[i].nlookup);
    }
    fuse_reply_none(req);
}

void opGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    s.withItem(ino, [&s, req, token, ino](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        s.replyAttr(req, token, ino);
    });
}

// Copies the current contents into the staged file, or makes it empty, and marks the node staged.
void stage(State& s, fuse_ino_t ino, bool truncate, std::function<void(std::optional<int> error)> done)
{
    const auto path = s.stagedPathFor(ino);
    if (!path)
        return done(EIO);
    QString identifier;
    QByteArray version;
    QString staged;
    {
        const std::lock_guard lock(s.mutex);
        FuseNode& node = s.nodes[ino];
        staged = node.staged;
        identifier = node.id;
        if (node.item)
            version = node.item->itemVersion().content;
    }
    if (!staged.isEmpty()) {
        if (truncate && ::truncate(opNative(staged).constData(), 0) != 0)
            return done(EIO);
        return done(std::nullopt);
    }
    const auto adopt = [&s, ino, path = *path](int fd) -> std::optional<int> {
        if (fd < 0)
            return EIO;
        ::close(fd);
        const std::lock_guard lock(s.mutex);
        s.nodes[ino].staged = path;
        return std::nullopt;
    };
    if (truncate || identifier.isEmpty())
        return done(adopt(::open(opNative(*path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)));
    s.extension->fetchContents(
        identifier, [done = std::move(done), adopt, path = *path](std::optional<QString> file, std::optional<PhoneItem>,
                                                                  std::optional<ProviderError> error) {
            if (!file)
                return done(errnoOf(error.value_or(ProviderError{})));
            if (::rename(opNative(*file).constData(), opNative(path).constData()) != 0) {
                ::unlink(opNative(*file).constData());
                return done(EIO);
            }
            done(adopt(::open(opNative(path).constData(), O_RDONLY | O_CLOEXEC)));
        });
}

void opSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    if (toSet & FUSE_SET_ATTR_SIZE) {
        const off_t size = attr->st_size;
        if (fi) {
            const int fd = writtenDescriptor(s, ino, fi);
            if (fd < 0)
                return s.replyError(req, token, EBADF);
            if (::ftruncate(fd, size) != 0)
                return s.replyError(req, token, errno);
            return s.replyAttr(req, token, ino);
        }
        return s.afterUpload(ino, [&s, req, token, ino, size] {
            s.withItem(ino, [&s, req, token, ino, size](std::optional<int> error) {
                if (error)
                    return s.replyError(req, token, *error);
                {
                    const std::lock_guard lock(s.mutex);
                    if (!(s.capabilitiesLocked(ino) & ItemCapabilities::writing) || s.nodes[ino].folder)
                        return s.replyError(req, token, EACCES);
                }
                stage(s, ino, size == 0, [&s, req, token, ino, size](std::optional<int> failed) {
                    if (failed)
                        return s.replyError(req, token, *failed);
                    quint64 before = 0;
                    bool upload = false;
                    {
                        const std::lock_guard lock(s.mutex);
                        FuseNode& node = s.nodes[ino];
                        if (::truncate(opNative(node.staged).constData(), size) != 0)
                            return s.replyError(req, token, EIO);
                        node.dirty = true;
                        upload = node.writers == 0;
                        before = node.uploadsFinished;
                    }
                    if (!upload)
                        return s.replyAttr(req, token, ino);
                    s.startUpload(ino);
                    const auto result = s.waitForUpload(ino, before, s.options.flushWait);
                    if (result && *result != 0)
                        return s.replyError(req, token, *result);
                    s.replyAttr(req, token, ino);
                });
            });
        });
    }
    // Modes, owners and times are accepted, not applied: the phone keeps its own.
    QString identifier;
    {
        const std::lock_guard lock(s.mutex);
        const auto it = s.nodes.find(ino);
        if (it == s.nodes.end())
            return s.replyError(req, token, ENOENT);
        identifier = ino == State::kRoot ? QString() : it->second.id;
    }
    if (identifier.isEmpty())
        return s.replyAttr(req, token, ino);
    s.extension->modifyItem(identifier, {},
                            [&s, req, token, ino](std::optional<PhoneItem> item, std::optional<ProviderError> error) {
                                if (!item)
                                    return s.replyError(req, token, errnoOf(error.value_or(ProviderError{})));
                                {
                                    const std::lock_guard lock(s.mutex);
                                    if (s.nodes.contains(ino))
                                        s.nodes[ino].item = std::move(item);
                                }
                                s.replyAttr(req, token, ino);
                            });
}

void opOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const int flags = fi->flags;
    s.withListing(ino, [&s, req, token, ino, flags](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        auto dir = std::make_unique<FuseDirHandle>();
        {
            const std::lock_guard lock(s.mutex);
            struct stat self = s.attrLocked(ino);
            dir->entries.emplace_back(".", self);
            struct stat up = s.attrLocked(s.nodes.contains(ino) ? s.nodes[ino].parent : ino);
            dir->entries.emplace_back("..", up);
            const auto listing = s.listings.find(ino);
            if (listing != s.listings.end()) {
                for (const FuseEntry& entry : listing->second.entries) {
                    struct stat st {};
                    st.st_ino = entry.ino;
                    const auto node = s.nodes.find(entry.ino);
                    st.st_mode = node != s.nodes.end() && node->second.folder ? S_IFDIR : S_IFREG;
                    dir->entries.emplace_back(entry.name, st);
                }
            }
        }
        fuse_file_info info{};
        info.flags = flags;
        info.fh = reinterpret_cast<uint64_t>(dir.release());
        if (!s.claim(req, token)) {
            delete reinterpret_cast<FuseDirHandle*>(info.fh);
            return;
        }
        if (fuse_reply_open(req, &info) != 0)
            delete reinterpret_cast<FuseDirHandle*>(info.fh);
    });
}

void opReaddir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    auto* dir = reinterpret_cast<FuseDirHandle*>(fi->fh);
    std::vector<char> buffer(size);
    size_t used = 0;
    for (size_t i = size_t(std::max<off_t>(offset, 0)); i < dir->entries.size(); ++i) {
        const auto& [name, st] = dir->entries[i];
        const size_t need =
            fuse_add_direntry(req, buffer.data() + used, size - used, name.constData(), &st, off_t(i + 1));
        if (need > size - used)
            break;
        used += need;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void opReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    delete reinterpret_cast<FuseDirHandle*>(fi->fh);
    fuse_reply_err(req, 0);
}

quint64 addHandle(State& s, FuseHandle handle)
{
    const std::lock_guard lock(s.mutex);
    const quint64 id = s.nextHandle++;
    FuseNode& node = s.nodes[handle.ino];
    ++node.opens;
    if (handle.writer)
        ++node.writers;
    s.handles.emplace(id, std::move(handle));
    return id;
}

void replyOpen(State& s, fuse_req_t req, quint64 token, FuseHandle handle, int flags)
{
    const fuse_ino_t ino = handle.ino;
    const quint64 id = addHandle(s, std::move(handle));
    fuse_file_info info{};
    info.flags = flags;
    info.fh = id;
    if (!s.claim(req, token) || fuse_reply_open(req, &info) != 0) {
        FuseHandle dropped;
        {
            const std::lock_guard lock(s.mutex);
            dropped = s.handles[id];
            s.handles.erase(id);
            FuseNode& node = s.nodes[ino];
            --node.opens;
            if (dropped.writer)
                --node.writers;
        }
        ::close(dropped.fd);
        if (!dropped.cached.isEmpty())
            s.cache.unpin(dropped.cached);
    }
}

void openForReading(State& s, fuse_req_t req, quint64 token, fuse_ino_t ino, int flags)
{
    QString identifier;
    QString staged;
    QByteArray version;
    {
        const std::lock_guard lock(s.mutex);
        const FuseNode& node = s.nodes[ino];
        if (!(s.capabilitiesLocked(ino) & ItemCapabilities::reading))
            return s.replyError(req, token, EACCES);
        staged = node.staged;
        identifier = node.id;
        if (node.item)
            version = node.item->itemVersion().content;
    }
    if (!staged.isEmpty()) {
        const int fd = ::open(opNative(staged).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return s.replyError(req, token, EIO);
        return replyOpen(s, req, token, FuseHandle{ino, fd, false, false, {}}, flags);
    }
    if (const auto cached = s.cache.pin(identifier, version)) {
        const int fd = ::open(opNative(*cached).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return replyOpen(s, req, token, FuseHandle{ino, fd, false, false, *cached}, flags);
        s.cache.unpin(*cached);
    }
    s.extension->fetchContents(
        identifier, [&s, req, token, ino, identifier, flags](std::optional<QString> file, std::optional<PhoneItem> item,
                                                             std::optional<ProviderError> error) {
            if (!file)
                return s.replyError(req, token, errnoOf(error.value_or(ProviderError{})));
            struct stat st {};
            const int fd = ::open(opNative(*file).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                if (fd >= 0)
                    ::close(fd);
                ::unlink(opNative(*file).constData());
                return s.replyError(req, token, EIO);
            }
            s.cache.insertPinned(identifier, item->itemVersion().content, *file, st.st_size);
            {
                const std::lock_guard lock(s.mutex);
                if (s.nodes.contains(ino))
                    s.nodes[ino].item = std::move(item);
            }
            replyOpen(s, req, token, FuseHandle{ino, fd, false, false, *file}, flags);
        });
}

void openForWriting(State& s, fuse_req_t req, quint64 token, fuse_ino_t ino, int flags)
{
    {
        const std::lock_guard lock(s.mutex);
        if (!(s.capabilitiesLocked(ino) & ItemCapabilities::writing))
            return s.replyError(req, token, EACCES);
    }
    const bool truncate = flags & O_TRUNC;
    stage(s, ino, truncate, [&s, req, token, ino, flags, truncate](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        QString staged;
        {
            const std::lock_guard lock(s.mutex);
            FuseNode& node = s.nodes[ino];
            staged = node.staged;
            if (truncate)
                node.dirty = true;
        }
        const int fd = ::open(opNative(staged).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return s.replyError(req, token, EIO);
        replyOpen(s, req, token, FuseHandle{ino, fd, true, truncate, {}}, flags);
    });
}

void opOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const int flags = fi->flags;
    s.afterUpload(ino, [&s, req, token, ino, flags] {
        s.withItem(ino, [&s, req, token, ino, flags](std::optional<int> error) {
            if (error)
                return s.replyError(req, token, *error);
            if ((flags & O_ACCMODE) == O_RDONLY)
                openForReading(s, req, token, ino, flags);
            else
                openForWriting(s, req, token, ino, flags);
        });
    });
}

void opRead(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    State& s = stateOf(req);
    int fd = -1;
    {
        const std::lock_guard lock(s.mutex);
        const auto h = s.handles.find(fi->fh);
        if (h != s.handles.end())
            fd = h->second.fd;
    }
    if (fd < 0)
        return void(fuse_reply_err(req, EBADF));
    fuse_bufvec buf = FUSE_BUFVEC_INIT(size);
    buf.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buf.buf[0].fd = fd;
    buf.buf[0].pos = offset;
    fuse_reply_data(req, &buf, FUSE_BUF_SPLICE_MOVE);
}

void opWrite(fuse_req_t req, fuse_ino_t ino, const char* data, size_t size, off_t offset, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const int fd = writtenDescriptor(s, ino, fi);
    if (fd < 0)
        return void(fuse_reply_err(req, EBADF));
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0)
        return void(fuse_reply_err(req, errno));
    fuse_reply_write(req, size_t(written));
}

// The close of the last handle that wrote sends the file and waits for the answer up to the flush bound.
void opFlush(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    quint64 before = 0;
    bool send = false;
    {
        const std::lock_guard lock(s.mutex);
        const auto h = s.handles.find(fi->fh);
        FuseNode& node = s.nodes[ino];
        send = h != s.handles.end() && h->second.wrote && node.writers <= 1 && node.dirty;
        if (h != s.handles.end())
            h->second.wrote = false;
        before = node.uploadsFinished;
    }
    if (!send)
        return s.replyError(req, token, 0);
    s.startUpload(ino);
    const auto result = s.waitForUpload(ino, before, s.options.flushWait);
    s.replyError(req, token, result.value_or(0));
}

void opFsync(fuse_req_t req, fuse_ino_t ino, int, fuse_file_info*)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    quint64 before = 0;
    bool wait = false;
    bool send = false;
    {
        const std::lock_guard lock(s.mutex);
        FuseNode& node = s.nodes[ino];
        before = node.uploadsFinished;
        send = node.dirty && !node.staged.isEmpty();
        wait = send || node.uploading;
        if (!wait && node.upload == UploadState::failed && !node.staged.isEmpty())
            return s.replyError(req, token, node.uploadErrno);
    }
    if (send)
        s.startUpload(ino);
    if (!wait)
        return s.replyError(req, token, 0);
    const auto result = s.waitForUpload(ino, before, std::chrono::hours(1));
    s.replyError(req, token, result.value_or(EIO));
}

void opRelease(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    State& s = stateOf(req);
    FuseHandle handle;
    {
        const std::lock_guard lock(s.mutex);
        const auto h = s.handles.find(fi->fh);
        if (h != s.handles.end()) {
            handle = h->second;
            s.handles.erase(h);
            FuseNode& node = s.nodes[ino];
            --node.opens;
            if (handle.writer)
                --node.writers;
        }
    }
    if (handle.fd >= 0)
        ::close(handle.fd);
    if (!handle.cached.isEmpty())
        s.cache.unpin(handle.cached);
    fuse_reply_err(req, 0);
}

void opCreate(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray name(rawName);
    const int flags = fi->flags;
    s.withListing(parent, [&s, req, token, parent, name, flags](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        fuse_ino_t ino = 0;
        {
            const std::lock_guard lock(s.mutex);
            if (!(s.capabilitiesLocked(parent) & ItemCapabilities::writing) || !s.nodes[parent].folder)
                return s.replyError(req, token, EACCES);
            if (childLocked(s, parent, name) != 0)
                return s.replyError(req, token, EEXIST);
            ino = s.nextTemporary++;
            FuseNode& node = s.nodes[ino];
            node.parent = parent;
            node.name = name;
            node.upload = UploadState::pending;
        }
        const auto path = s.stagedPathFor(ino);
        const int fd = path ? ::open(opNative(*path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        fuse_entry_param entry{};
        fuse_file_info info{};
        {
            const std::lock_guard lock(s.mutex);
            if (fd < 0) {
                s.nodes.erase(ino);
                return s.replyError(req, token, EIO);
            }
            FuseNode& node = s.nodes[ino];
            node.staged = *path;
            node.dirty = true;
            s.listings.erase(parent);
        }
        const quint64 handle = addHandle(s, FuseHandle{ino, fd, true, true, {}});
        {
            const std::lock_guard lock(s.mutex);
            const auto it = s.live.find(req);
            if (it == s.live.end() || it->second != token)
                return;
            s.live.erase(it);
            s.changed.notify_all();
            ++s.nodes[ino].lookups;
            entry.ino = ino;
            entry.generation = 1;
            entry.attr = s.attrLocked(ino);
        }
        entry.attr_timeout = State::kTimeout;
        entry.entry_timeout = State::kTimeout;
        info.flags = flags;
        info.fh = handle;
        fuse_reply_create(req, &entry, &info);
    });
}

void opMkdir(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray name(rawName);
    s.withListing(parent, [&s, req, token, parent, name](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        QString parentId;
        {
            const std::lock_guard lock(s.mutex);
            if (!(s.capabilitiesLocked(parent) & ItemCapabilities::writing))
                return s.replyError(req, token, EACCES);
            if (childLocked(s, parent, name) != 0)
                return s.replyError(req, token, EEXIST);
            parentId = s.nodes[parent].id;
        }
        s.extension->createItem(
            PhonesProviderExtension::Template{FileNameCodec::decode(name), parentId, true, false}, std::nullopt,
            [&s, req, token, parent, name](std::optional<PhoneItem> item, std::optional<ProviderError> failed) {
                if (!item)
                    return s.replyError(req, token, errnoOf(failed.value_or(ProviderError{})));
                fuse_ino_t ino = 0;
                {
                    const std::lock_guard lock(s.mutex);
                    ino = s.nodeFor(*item, parent, name);
                    s.listings.erase(parent);
                }
                s.replyEntry(req, token, ino);
            });
    });
}

// unlink and rmdir: a staged file never sent is only removed here; anything on the phone is deleted there.
void remove(fuse_req_t req, fuse_ino_t parent, const char* rawName, bool folder)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray name(rawName);
    s.withListing(parent, [&s, req, token, parent, name, folder](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        fuse_ino_t ino = 0;
        {
            const std::lock_guard lock(s.mutex);
            ino = ensureChildLocked(s, parent, name);
            if (ino != 0 && s.nodes[ino].id.isEmpty() && s.nodes[ino].staged.isEmpty())
                s.nodes[ino].id = QStringLiteral("o%1").arg(ino - 1);
        }
        if (ino == 0)
            return s.replyError(req, token, ENOENT);
        s.afterUpload(ino, [&s, req, token, parent, ino, folder] {
            s.withItem(ino, [&s, req, token, parent, ino, folder](std::optional<int> failed) {
                if (failed)
                    return s.replyError(req, token, *failed);
                QString identifier;
                QString staged;
                {
                    const std::lock_guard lock(s.mutex);
                    FuseNode& node = s.nodes[ino];
                    if (node.folder != folder)
                        return s.replyError(req, token, folder ? ENOTDIR : EISDIR);
                    if (!(s.capabilitiesLocked(ino) & ItemCapabilities::deleting))
                        return s.replyError(req, token, EACCES);
                    identifier = node.id;
                    staged = node.staged;
                }
                const auto dropStaged = [&s, ino, parent, staged] {
                    const std::lock_guard lock(s.mutex);
                    if (!staged.isEmpty())
                        ::unlink(opNative(staged).constData());
                    if (s.nodes.contains(ino)) {
                        s.nodes[ino].staged.clear();
                        s.nodes[ino].upload = UploadState::done;
                    }
                    s.listings.erase(parent);
                };
                if (identifier.isEmpty()) {
                    dropStaged();
                    return s.replyError(req, token, 0);
                }
                s.extension->deleteItem(identifier, !folder,
                                        [&s, req, token, dropStaged](std::optional<ProviderError> deleted) {
                                            if (deleted)
                                                return s.replyError(req, token, errnoOf(*deleted));
                                            dropStaged();
                                            s.replyError(req, token, 0);
                                        });
            });
        });
    });
}

void opUnlink(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    remove(req, parent, name, false);
}

void opRmdir(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    remove(req, parent, name, true);
}

void opRename(fuse_req_t req, fuse_ino_t parent, const char* rawName, fuse_ino_t newParent, const char* rawNewName,
              unsigned int flags)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    if (flags & RENAME_EXCHANGE)
        return s.replyError(req, token, EINVAL);
    const QByteArray name(rawName);
    const QByteArray newName(rawNewName);
    s.withListing(parent, [&s, req, token, parent, name, newParent, newName](std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        s.withListing(newParent, [&s, req, token, parent, name, newParent, newName](std::optional<int> failed) {
            if (failed)
                return s.replyError(req, token, *failed);
            fuse_ino_t ino = 0;
            {
                const std::lock_guard lock(s.mutex);
                ino = ensureChildLocked(s, parent, name);
                if (ino != 0 && s.nodes[ino].id.isEmpty() && s.nodes[ino].staged.isEmpty())
                    s.nodes[ino].id = QStringLiteral("o%1").arg(ino - 1);
                // A phone never replaces: an existing target is a collision, whatever the flags.
                if (ino != 0 && childLocked(s, newParent, newName) != 0)
                    return s.replyError(req, token, EEXIST);
            }
            if (ino == 0)
                return s.replyError(req, token, ENOENT);
            s.afterUpload(ino, [&s, req, token, parent, ino, newParent, newName] {
                s.withItem(ino, [&s, req, token, parent, ino, newParent, newName](std::optional<int> missing) {
                    if (missing)
                        return s.replyError(req, token, *missing);
                    PhonesProviderExtension::Changes changes;
                    QString identifier;
                    {
                        const std::lock_guard lock(s.mutex);
                        FuseNode& node = s.nodes[ino];
                        const quint32 caps = s.capabilitiesLocked(ino);
                        if (node.name != newName) {
                            if (!(caps & ItemCapabilities::renaming))
                                return s.replyError(req, token, EACCES);
                            changes.filename = FileNameCodec::decode(newName);
                            changes.previousFilename = node.item ? node.item->filename() : QString();
                        }
                        if (newParent != parent) {
                            if (!(caps & ItemCapabilities::reparenting)
                                || !(s.capabilitiesLocked(newParent) & ItemCapabilities::writing))
                                return s.replyError(req, token, EACCES);
                            changes.parent = s.nodes[newParent].id;
                        }
                        identifier = node.id;
                        if (identifier.isEmpty()) {
                            // A staged file never sent moves only here: its next upload goes to the new place.
                            node.parent = newParent;
                            node.name = newName;
                            s.listings.erase(parent);
                            s.listings.erase(newParent);
                            const auto it = s.live.find(req);
                            if (it != s.live.end() && it->second == token) {
                                s.live.erase(it);
                                s.changed.notify_all();
                                fuse_reply_err(req, 0);
                            }
                            return;
                        }
                    }
                    s.extension->modifyItem(identifier, changes,
                                            [&s, req, token, parent, ino, newParent, newName](
                                                std::optional<PhoneItem> item, std::optional<ProviderError> failure) {
                                                if (!item) {
                                                    // Whatever the phone did, the kernel must not keep either folder's old view.
                                                    s.invalidateFolder(parent);
                                                    s.invalidateFolder(newParent);
                                                    return s.replyError(req, token,
                                                                        errnoOf(failure.value_or(ProviderError{})));
                                                }
                                                {
                                                    const std::lock_guard lock(s.mutex);
                                                    FuseNode& node = s.nodes[ino];
                                                    node.item = std::move(item);
                                                    node.parent = newParent;
                                                    node.name = newName;
                                                    s.listings.erase(parent);
                                                    s.listings.erase(newParent);
                                                }
                                                s.replyError(req, token, 0);
                                            });
                });
            });
        });
    });
}

void opRefuseLink(fuse_req_t req)
{
    fuse_reply_err(req, EPERM);
}

void opSymlink(fuse_req_t req, const char*, fuse_ino_t, const char*)
{
    opRefuseLink(req);
}

void opLink(fuse_req_t req, fuse_ino_t, fuse_ino_t, const char*)
{
    opRefuseLink(req);
}

void opMknod(fuse_req_t req, fuse_ino_t, const char*, mode_t, dev_t)
{
    opRefuseLink(req);
}

void opStatfs(fuse_req_t req, fuse_ino_t)
{
    State& s = stateOf(req);
    struct statvfs st {};
    if (::statvfs(opNative(s.pendingDirectory).constData(), &st) != 0)
        return void(fuse_reply_err(req, errno));
    st.f_namemax = 255;
    fuse_reply_statfs(req, &st);
}

void opSetxattr(fuse_req_t req, fuse_ino_t, const char*, const char*, size_t, int)
{
    fuse_reply_err(req, EOPNOTSUPP);
}

void opRemovexattr(fuse_req_t req, fuse_ino_t, const char*)
{
    fuse_reply_err(req, EOPNOTSUPP);
}

void replyXattr(fuse_req_t req, size_t size, const QByteArray& value)
{
    if (size == 0)
        fuse_reply_xattr(req, size_t(value.size()));
    else if (size < size_t(value.size()))
        fuse_reply_err(req, ERANGE);
    else
        fuse_reply_buf(req, value.constData(), size_t(value.size()));
}

void opGetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, size_t size)
{
    State& s = stateOf(req);
    if (std::strcmp(name, FuseDomain::uploadAttribute) != 0)
        return void(fuse_reply_err(req, ENODATA));
    QByteArray value;
    {
        const std::lock_guard lock(s.mutex);
        if (!s.nodes.contains(ino))
            return void(fuse_reply_err(req, ENOENT));
        value = uploadText(s.uploadStateLocked(ino));
    }
    replyXattr(req, size, value);
}

void opListxattr(fuse_req_t req, fuse_ino_t, size_t size)
{
    replyXattr(req, size, QByteArray(FuseDomain::uploadAttribute, sizeof FuseDomain::uploadAttribute));
}

// Reads are served from files: the kernel may take their pages by splice.
void opInit(void*, fuse_conn_info* conn)
{
    if (conn->capable & FUSE_CAP_SPLICE_WRITE)
        conn->want |= FUSE_CAP_SPLICE_WRITE;
    if (conn->capable & FUSE_CAP_SPLICE_MOVE)
        conn->want |= FUSE_CAP_SPLICE_MOVE;
}

fuse_lowlevel_ops makeOperations()
{
    fuse_lowlevel_ops ops{};
    ops.init = opInit;
    ops.lookup = opLookup;
    ops.forget = opForget;
    ops.forget_multi = opForgetMulti;
    ops.getattr = opGetattr;
    ops.setattr = opSetattr;
    ops.mknod = opMknod;
    ops.mkdir = opMkdir;
    ops.unlink = opUnlink;
    ops.rmdir = opRmdir;
    ops.symlink = opSymlink;
    ops.rename = opRename;
    ops.link = opLink;
    ops.open = opOpen;
    ops.read = opRead;
    ops.write = opWrite;
    ops.flush = opFlush;
    ops.release = opRelease;
    ops.fsync = opFsync;
    ops.opendir = opOpendir;
    ops.readdir = opReaddir;
    ops.releasedir = opReleasedir;
    ops.statfs = opStatfs;
    ops.setxattr = opSetxattr;
    ops.getxattr = opGetxattr;
    ops.listxattr = opListxattr;
    ops.removexattr = opRemovexattr;
    ops.create = opCreate;
    return ops;
}

}  // namespace

const fuse_lowlevel_ops& fuseOperations()
{
    static const fuse_lowlevel_ops ops = makeOperations();
    return ops;
}

}  // namespace qv::handsetprovider
