#include "Platform/PrivateFolder.h"

#include <cerrno>

#include <unistd.h>

namespace qv::platform {

std::optional<PrivateFolder::Problem> PrivateFolder::ownershipProblem(const struct stat& st)
{
    if (st.st_uid != ::geteuid())
        return Problem{Problem::Kind::otherOwner, 0, st.st_uid, st.st_mode & 07777};
    if ((st.st_mode & 077) != 0)
        return Problem{Problem::Kind::openToOthers, 0, st.st_uid, st.st_mode & 07777};
    return std::nullopt;
}

std::optional<PrivateFolder::Problem> PrivateFolder::check(const QByteArray& folder)
{
    struct stat st {};
    if (folder.isEmpty() || folder.contains('\0'))
        return Problem{Problem::Kind::unreadable, EINVAL};
    if (::lstat(folder.constData(), &st) != 0)
        return Problem{Problem::Kind::unreadable, errno};
    if (!S_ISDIR(st.st_mode))
        return Problem{Problem::Kind::notAFolder, ENOTDIR, st.st_uid, st.st_mode & 07777};
    return ownershipProblem(st);
}

std::optional<PrivateFolder::Problem> PrivateFolder::ensure(const QByteArray& folder)
{
    auto problem = check(folder);
    if (!problem || problem->kind != Problem::Kind::unreadable || problem->error != ENOENT)
        return problem;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return Problem{Problem::Kind::unreadable, errno};
    return check(folder);
}

std::optional<PrivateFolder::Problem> PrivateFolder::ensureWithParents(const QByteArray& folder)
{
    if (folder.isEmpty() || folder.contains('\0'))
        return Problem{Problem::Kind::unreadable, EINVAL};
    for (qsizetype slash = folder.indexOf('/', 1); slash > 0; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray parent = folder.left(slash);
        if (::mkdir(parent.constData(), 0777) != 0 && errno != EEXIST)
            return Problem{Problem::Kind::unreadable, errno};
    }
    return ensure(folder);
}

}  // namespace qv::platform
