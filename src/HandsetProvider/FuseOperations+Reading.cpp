// The opening and reading of files of a phone domain's mount.
#include "HandsetProvider/FuseOperations.h"

#include <fcntl.h>
#include <unistd.h>

namespace qv::handsetprovider::fuseops {

namespace {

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
        const int fd = ::open(native(staged).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return s.replyError(req, token, EIO);
        return replyOpen(s, req, token, FuseHandle{ino, fd, false, false, {}}, flags);
    }
    if (const auto cached = s.cache.pin(identifier, version)) {
        const int fd = ::open(native(*cached).constData(), O_RDONLY | O_CLOEXEC);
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
            const int fd = ::open(native(*file).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                if (fd >= 0)
                    ::close(fd);
                ::unlink(native(*file).constData());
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

}  // namespace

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
    if (handle.writer)
        s.writersReleased(ino);
}

}  // namespace qv::handsetprovider::fuseops
