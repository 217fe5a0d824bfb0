#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace qv::posix {

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

bool pathExists(const QString& path)
{
    struct stat st {};
    return ::lstat(qv::FileNameCodec::encode(path).constData(), &st) == 0;
}

}  // namespace qv::posix
