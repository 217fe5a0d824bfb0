// The disk gateway's look at which folders a folder holds, for a tree row that has not read its folder.
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QSet>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DiskFileSystemSupport.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NativePath.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

// File systems whose folders count their subfolders in their link count (2 + one each): ext2/3/4, tmpfs, XFS.
// Others (btrfs: always 1; FAT, FUSE, network file systems) say nothing by it.
bool countsSubfolders(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (quint32(fs.f_type)) {
    case 0xEF53u:      // EXT2/3/4_SUPER_MAGIC
    case 0x01021994u:  // TMPFS_MAGIC
    case 0x58465342u:  // XFS_SUPER_MAGIC
        return true;
    default:
        return false;
    }
}

}  // namespace

Expected<Subfolders, ReadFailure> DiskFileSystem::subfolders(const QString& folder, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<Subfolders, ReadFailure> {
        const QString id = FilePath::normalize(folder);
        // A linked folder is looked into as `briefContents` lists it: its target's children.
        const int fd = ::open(native(id).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failure(errno);
        const UniqueFd folderFd(fd);
        Subfolders found;
        struct stat self {};
        // A folder of 100,000 files and no folder is answered without reading one name.
        if (::fstat(fd, &self) == 0 && self.st_nlink == 2 && countsSubfolders(fd))
            return found;
        const DirectoryStream dir = streamOver(fd);
        if (!dir)
            return failure(errno);
        // Read at the first folder whose name does not start with a dot.
        std::optional<QSet<QByteArray>> hidden;
        for (int seen = 0; !found.plain; ++seen) {
            if ((seen & 1023) == 1023 && stop.stop_requested())
                return Unexpected(ReadFailure(Cancelled{}));
            errno = 0;
            const dirent* d = ::readdir(dir.get());
            if (!d) {
                if (errno != 0)
                    return failure(errno);
                break;
            }
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            bool isFolder = d->d_type == DT_DIR;
            if (d->d_type == DT_UNKNOWN) {
                struct stat st {};
                isFolder = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isFolder)
                continue;
            const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
            bool isHidden = name[0] == '.';
            if (!isHidden) {
                if (!hidden)
                    hidden = hiddenNames(fd);
                isHidden = hidden->contains(bytes);
            }
            found.add(id, FileNameCodec::decode(bytes), isHidden);
        }
        return found;
    });
}

}  // namespace qv::explorer
