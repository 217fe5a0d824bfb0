#pragma once

// Trees a test made with names that are not UTF-8, or deeper than PATH_MAX: QDir can neither name nor remove them.

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>

namespace qv::explorer::test {

/// Removes `name` below `dirfd` and everything in it, through descriptors; links are removed, never followed.
inline void removeRawTreeAt(int dirfd, const char* name)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(dirfd, name, 0);
        return;
    }
    if (DIR* d = ::fdopendir(fd)) {
        QList<QByteArray> children;
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                children.append(QByteArray(e->d_name));
        }
        for (const QByteArray& child : children)
            removeRawTreeAt(::dirfd(d), child.constData());
        ::closedir(d);
    } else {
        ::close(fd);
    }
    ::unlinkat(dirfd, name, AT_REMOVEDIR);
}

/// Removes the item at `path` (absolute) and everything in it.
inline void removeRawTree(const QByteArray& path)
{
    removeRawTreeAt(AT_FDCWD, path.constData());
}

}  // namespace qv::explorer::test
