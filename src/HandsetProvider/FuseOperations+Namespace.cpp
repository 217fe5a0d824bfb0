// Changes to the names of a phone domain's mount: folders made, items removed and moved, links refused.
#include "HandsetProvider/FuseOperations.h"

#include <cstdio>

#include <unistd.h>

#include "HandsetProvider/FuseNames.h"

namespace qv::handsetprovider::fuseops {

namespace {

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
                        ::unlink(native(staged).constData());
                    if (s.nodes.contains(ino)) {
                        s.nodes[ino].staged.clear();
                        s.nodes[ino].upload = UploadState::done;
                    }
                    s.staleListingLocked(parent);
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

void opRefuseLink(fuse_req_t req)
{
    fuse_reply_err(req, EPERM);
}

}  // namespace

void opMkdir(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t)
{
    State& s = stateOf(req);
    const quint64 token = s.track(req);
    const QByteArray name(rawName);
    if (const int refused = FuseNames::refusal(name))
        return s.replyError(req, token, refused);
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
                    s.staleListingLocked(parent);
                }
                s.replyEntry(req, token, ino);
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
    // A move keeps the name, however the phone spelt it; only a new name must be one the phone can take.
    if (newName != name) {
        if (const int refused = FuseNames::refusal(newName))
            return s.replyError(req, token, refused);
    }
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
                            s.staleListingLocked(parent);
                            s.staleListingLocked(newParent);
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
                                                    s.staleListingLocked(parent);
                                                    s.staleListingLocked(newParent);
                                                }
                                                s.replyError(req, token, 0);
                                            });
                });
            });
        });
    });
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

}  // namespace qv::handsetprovider::fuseops
