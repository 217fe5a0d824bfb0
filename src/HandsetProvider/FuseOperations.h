#pragma once

// The kernel's request handlers of a phone domain's mount, split by role over a few files; private to the library.

#include "HandsetProvider/FuseDomainState.h"
#include "HandsetProvider/HandsetProviderLog.h"

namespace qv::handsetprovider::fuseops {

using State = FuseDomain::State;

inline State& stateOf(fuse_req_t req)
{
    return *static_cast<State*>(fuse_req_userdata(req));
}

// Names in folders, under the lock.
/// The node of a name in a folder whose listing is fresh; 0 when there is none.
fuse_ino_t childLocked(State& s, fuse_ino_t folder, const QByteArray& name);
/// Makes sure the node of a listed entry exists, with the listing's item. 0 when the entry is gone.
fuse_ino_t ensureChildLocked(State& s, fuse_ino_t folder, const QByteArray& name);

/// The node of a name in a folder, its record fetched when the listing had none; the errno that stopped it.
void lookupChild(State& s, fuse_ino_t folder, const QByteArray& name,
                 std::function<void(fuse_ino_t ino, std::optional<int> error)> done);

// Handles.
quint64 addHandle(State& s, FuseHandle handle);
void replyOpen(State& s, fuse_req_t req, quint64 token, FuseHandle handle, int flags);
void openForWriting(State& s, fuse_req_t req, quint64 token, fuse_ino_t ino, int flags);

// Look-ups and attributes.
void opLookup(fuse_req_t req, fuse_ino_t parent, const char* name);
void opForget(fuse_req_t req, fuse_ino_t ino, uint64_t count);
void opForgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets);
void opGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*);
void opOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi);
void opReaddir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi);
void opReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi);
void opStatfs(fuse_req_t req, fuse_ino_t);
void opSetxattr(fuse_req_t req, fuse_ino_t, const char*, const char*, size_t, int);
void opRemovexattr(fuse_req_t req, fuse_ino_t, const char*);
void opGetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, size_t size);
void opListxattr(fuse_req_t req, fuse_ino_t, size_t size);

// Reading.
void opOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi);
void opRead(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi);
void opRelease(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi);

// Writing and uploads.
void opSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info* fi);
void opWrite(fuse_req_t req, fuse_ino_t ino, const char* data, size_t size, off_t offset, fuse_file_info* fi);
void opFlush(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi);
void opFsync(fuse_req_t req, fuse_ino_t ino, int, fuse_file_info*);
void opCreate(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t, fuse_file_info* fi);

// Namespace changes.
void opMkdir(fuse_req_t req, fuse_ino_t parent, const char* rawName, mode_t);
void opUnlink(fuse_req_t req, fuse_ino_t parent, const char* name);
void opRmdir(fuse_req_t req, fuse_ino_t parent, const char* name);
void opRename(fuse_req_t req, fuse_ino_t parent, const char* rawName, fuse_ino_t newParent, const char* rawNewName,
              unsigned int flags);
void opSymlink(fuse_req_t req, const char*, fuse_ino_t, const char*);
void opLink(fuse_req_t req, fuse_ino_t, fuse_ino_t, const char*);
void opMknod(fuse_req_t req, fuse_ino_t, const char*, mode_t, dev_t);

}  // namespace qv::handsetprovider::fuseops
