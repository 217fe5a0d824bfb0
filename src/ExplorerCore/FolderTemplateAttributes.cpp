#include "ExplorerCore/FolderTemplateAttributes.h"

#include <cerrno>

#include <sys/xattr.h>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

FolderTemplateAttributes::~FolderTemplateAttributes() = default;

bool FolderTemplateAttributes::fallsBack(int errnoValue)
{
    return errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS || errnoValue == ENOTSUP
           || errnoValue == EOPNOTSUPP;
}

Expected<std::optional<QByteArray>, int> XattrFolderTemplateAttributes::read(const QString& folder) const
{
    const QByteArray path = FileNameCodec::encode(folder);
    QByteArray buffer(maximumSize, Qt::Uninitialized);
    const ssize_t n = ::getxattr(path.constData(), attributeName, buffer.data(), size_t(buffer.size()));
    if (n < 0) {
        // ERANGE: more than we read, which no record of ours is.
        if (errno == ENODATA || errno == ERANGE)
            return std::optional<QByteArray>();
        return Unexpected(errno);
    }
    buffer.truncate(qsizetype(n));
    return std::optional<QByteArray>(std::move(buffer));
}

Expected<void, int> XattrFolderTemplateAttributes::write(const QString& folder, const QByteArray& bytes) const
{
    const QByteArray path = FileNameCodec::encode(folder);
    if (::setxattr(path.constData(), attributeName, bytes.constData(), size_t(bytes.size()), 0) != 0)
        return Unexpected(errno);
    return {};
}

Expected<void, int> XattrFolderTemplateAttributes::remove(const QString& folder) const
{
    const QByteArray path = FileNameCodec::encode(folder);
    if (::removexattr(path.constData(), attributeName) != 0 && errno != ENODATA)
        return Unexpected(errno);
    return {};
}

}  // namespace qv::explorer
