#include "ExplorerCore/DirectoryStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv::explorer {

namespace {

// Takes `fd` over; on failure it is closed and `errno` is the failed call's, not the close's.
DirectoryStream adopted(int fd)
{
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir && fd >= 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return DirectoryStream(dir, ::closedir);
}

}  // namespace

DirectoryStream streamOver(int fd)
{
    return adopted(::dup(fd));
}

DirectoryStream openStream(const QByteArray& path, int extraFlags)
{
    return adopted(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags));
}

}  // namespace qv::explorer
