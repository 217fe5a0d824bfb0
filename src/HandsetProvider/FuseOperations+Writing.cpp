// Writes to files of a phone domain's mount: staging, truncation, creation and the uploads at close and sync.
#include "HandsetProvider/FuseOperations.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "HandsetProvider/FuseNames.h"

namespace qv::handsetprovider::fuseops {

namespace {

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
        if (truncate && ::truncate(native(staged).constData(), 0) != 0)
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
        return done(adopt(::open(native(*path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)));
    s.extension->fetchContents(
        identifier, [done = std::move(done), adopt, path = *path](std::optional<QString> file, std::optional<PhoneItem>,
                                                                  std::optional<ProviderError> error) {
            if (!file)
                return done(errnoOf(error.value_or(ProviderError{})));
            if (::rename(native(*file).constData(), native(path).constData()) != 0) {
                ::unlink(native(*file).constData());
                return done(EIO);
            }
            done(adopt(::open(native(path).constData(), O_RDONLY | O_CLOEXEC)));
        });
}

}  // namespace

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
                    bool upload = false;
                    {
                        const std::lock_guard lock(s.mutex);
                        FuseNode& node = s.nodes[ino];
                        if (::truncate(native(node.staged).constData(), size) != 0)
                            return s.replyError(req, token, EIO);
                        node.dirty = true;
                        upload = node.writers == 0;
                    }
                    if (!upload)
                        return s.replyAttr(req, token, ino);
                    s.sendThen(ino, [&s, req, token, ino](int sent) {
                        if (sent != 0)
                            return s.replyError(req, token, sent);
                        s.replyAttr(req, token, ino);
                    });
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
            // The truncation is sent with what is written next, or when the last writer lets go: a file emptied
            // only to be written again never reaches the phone empty.
            if (truncate)
                node.dirty = true;
        }
        const int fd = ::open(native(staged).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return s.replyError(req, token, EIO);
        replyOpen(s, req, token, FuseHandle{ino, fd, true, false, {}}, flags);
    });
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

// A close after writes, when no other handle writes, sends the file and is answered with the phone's answer, however
// long the upload takes: a close that succeeds means the phone has the file, and a failure is the close's error.
// The answer comes from the agent's thread, so no worker of the loop waits meanwhile; an interrupt answers EINTR.
// A descriptor may be closed before anything is written through a copy of it (a shell's redirection): that close
// sends nothing, and the release of the last writer sends whatever was not sent.
void opFlush(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    bool send = false;
    {
        const std::lock_guard lock(s.mutex);
        const auto h = s.handles.find(fi->fh);
        if (h != s.handles.end()) {
            send = h->second.wrote && s.nodes[ino].writers <= 1;
            h->second.wrote = false;
        }
    }
    if (!send)
        return s.replyError(req, token, 0);
    s.sendThen(ino, [&s, req, token](int sent) { s.replyError(req, token, sent); });
}

void opFsync(fuse_req_t req, fuse_ino_t ino, int, fuse_file_info*)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    s.sendThen(ino, [&s, req, token](int sent) { s.replyError(req, token, sent); });
}

void opCreate(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t, fuse_file_info* fi)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray name(rawName);
    const int flags = fi->flags;
    // Refused before anything is staged: a name the phone cannot take would only fail at the upload.
    if (const int refused = FuseNames::refusal(name))
        return s.replyError(req, token, refused);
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
        const int fd = path ? ::open(native(*path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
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
            s.staleListingLocked(parent);
        }
        // Created, not yet written: a close before any write sends nothing.
        const quint64 handle = addHandle(s, FuseHandle{ino, fd, true, false, {}});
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

}  // namespace qv::handsetprovider::fuseops
