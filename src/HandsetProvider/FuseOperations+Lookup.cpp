// The kernel's look-ups, attributes and folder listings of a phone domain's mount.
#include "HandsetProvider/FuseOperations.h"

#include <cstring>

#include <sys/statvfs.h>

#include "HandsetProvider/FuseNames.h"

namespace qv::handsetprovider::fuseops {

namespace {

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

// The items of a fresh listing carry their records in their nodes only once looked up: the listing remembers them.
void lookupAfterListing(State& s, fuse_req_t req, quint64 token, fuse_ino_t folder, const QByteArray& name)
{
    lookupChild(s, folder, name, [&s, req, token](fuse_ino_t ino, std::optional<int> error) {
        if (error)
            return s.replyError(req, token, *error);
        s.replyEntry(req, token, ino);
    });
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

}  // namespace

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

void lookupChild(State& s, fuse_ino_t folder, const QByteArray& name,
                 std::function<void(fuse_ino_t ino, std::optional<int> error)> done)
{
    s.withListing(folder, [&s, folder, name, done = std::move(done)](std::optional<int> error) {
        if (error)
            return done(0, *error);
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
            return done(0, ENOENT);
        if (!needsItem)
            return done(ino, std::nullopt);
        s.withItem(ino, [&s, ino, done](std::optional<int> failed) {
            if (failed)
                return done(0, *failed);
            {
                const std::lock_guard lock(s.mutex);
                FuseNode& node = s.nodes[ino];
                if (node.item)
                    node.folder = node.item->contentType() == u"inode/directory";
            }
            done(ino, std::nullopt);
        });
    });
}

void opLookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray bytes(name);
    // The kernel passes names up to 1024 bytes; no entry here is longer than a file name may be.
    if (bytes.size() > FuseNames::kMaxNameBytes)
        return s.replyError(req, token, ENAMETOOLONG);
    lookupAfterListing(s, req, token, parent, bytes);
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

void opStatfs(fuse_req_t req, fuse_ino_t)
{
    State& s = stateOf(req);
    struct statvfs st {};
    if (::statvfs(native(s.pendingDirectory).constData(), &st) != 0)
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

void opGetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, size_t size)
{
    State& s = stateOf(req);
    if (std::strcmp(name, FuseDomain::busAttribute) == 0) {
        QByteArray bus;
        {
            const std::lock_guard lock(s.mutex);
            bus = s.busName.toUtf8();
        }
        if (ino != State::kRoot || bus.isEmpty())
            return void(fuse_reply_err(req, ENODATA));
        return replyXattr(req, size, bus);
    }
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

void opListxattr(fuse_req_t req, fuse_ino_t ino, size_t size)
{
    State& s = stateOf(req);
    QByteArray names(FuseDomain::uploadAttribute, sizeof FuseDomain::uploadAttribute);
    {
        const std::lock_guard lock(s.mutex);
        if (ino == State::kRoot && !s.busName.isEmpty())
            names += QByteArray(FuseDomain::busAttribute, sizeof FuseDomain::busAttribute);
    }
    replyXattr(req, size, names);
}

}  // namespace qv::handsetprovider::fuseops
