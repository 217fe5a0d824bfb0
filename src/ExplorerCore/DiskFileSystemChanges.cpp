#include "ExplorerCore/DiskFileSystem.h"

namespace qv::explorer {

Expected<void, ChangeFailure> DiskFileSystem::copyItem(const QString&, const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::unknown));
}

Expected<void, ChangeFailure> DiskFileSystem::moveItem(const QString&, const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::unknown));
}

Expected<void, OperationError> DiskFileSystem::removeItem(const QString&, std::stop_token) const
{
    return Unexpected(OperationError::unknown);
}

Expected<QString, ChangeFailure> DiskFileSystem::trashItem(const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::trashUnavailable));
}

Expected<void, ChangeFailure> DiskFileSystem::createDirectory(const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::unknown));
}

Expected<void, ChangeFailure> DiskFileSystem::createFile(const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::unknown));
}

Expected<void, ChangeFailure> DiskFileSystem::write(const QByteArray&, const QString&, std::stop_token) const
{
    return Unexpected(ChangeFailure(OperationError::unknown));
}

bool DiskFileSystem::verify(const QString&, const QString&, std::stop_token) const
{
    return false;
}

}  // namespace qv::explorer
