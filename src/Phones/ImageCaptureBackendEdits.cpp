// The image-capture backend's changes: folders created, items renamed, moved and deleted, each followed by the
// catalogue (paths, handles, MTP listings) and the storage's space.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::createFolder(const QString& name, const PhonePath& parent, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (!capabilities().contains(PhoneCapabilities::createFolder))
        return Unexpected(PhoneError::unsupported);
    if (!isStorableName(name))
        return Unexpected(PhoneError::invalidName);
    const auto storage = m_catalog.storage(parent);
    if (parent.isRoot() || !storage)
        return Unexpected(PhoneError::notFound);
    const auto parentHandle = resolveHandle(parent, stop);
    if (!parentHandle)
        return Unexpected(parentHandle.error());
    const auto handle = m_transport.sendObjectInfo(Codec::ObjectInfo::folder(name, storage->id, *parentHandle),
                                                   storage->id, *parentHandle, stop);
    if (!handle)
        return Unexpected(handle.error());
    const PhonePath path = parent.appending(name);
    m_catalog.remember(*handle, path);
    markMTP(parent, stop);
    markMTP(path, stop);
    const PhoneObject created{path, true, std::nullopt, std::nullopt, std::nullopt};
    m_catalog.record(created);
    m_catalog.recordListing(path, {});  // known empty: listings of the whole phone show it without asking
    rereadSpace(storage->id, stop);
    return created;
}

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::rename(const PhonePath& item, const QString& newName, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (!capabilities().contains(PhoneCapabilities::rename))
        return Unexpected(PhoneError::unsupported);
    if (!isStorableName(newName))
        return Unexpected(PhoneError::invalidName);
    const auto parent = item.parent();
    if (!parent || parent->isRoot())
        return Unexpected(PhoneError::notFound);
    const auto handle = resolveHandle(item, stop);
    if (!handle)
        return Unexpected(handle.error());
    if (auto named = m_transport.setFileName(*handle, newName, stop); !named)
        return Unexpected(named.error());
    const PhonePath renamed = parent->appending(newName);
    m_catalog.relocate(item, renamed);
    m_catalog.remember(*handle, renamed);
    markMTP(*parent, stop);
    const auto object = this->object(*handle, renamed, stop);
    if (!object)
        return object;
    m_catalog.record(*object);
    return m_catalog.dated(*object);
}

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::move(const PhonePath& item, const PhonePath& folder, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (!capabilities().contains(PhoneCapabilities::move))
        return Unexpected(PhoneError::unsupported);
    const auto parent = item.parent();
    const auto name = item.name();
    if (!parent || parent->isRoot() || !name)
        return Unexpected(PhoneError::notFound);
    const auto handle = resolveHandle(item, stop);
    if (!handle)
        return Unexpected(handle.error());
    const auto storage = m_catalog.storage(folder);
    if (folder.isRoot() || !storage)
        return Unexpected(PhoneError::notFound);
    const auto folderHandle = resolveHandle(folder, stop);
    if (!folderHandle)
        return Unexpected(folderHandle.error());
    if (auto moved = m_transport.moveObject(*handle, storage->id, *folderHandle, stop); !moved)
        return Unexpected(moved.error());
    const PhonePath path = folder.appending(*name);
    m_catalog.relocate(item, path);
    m_catalog.remember(*handle, path);
    markMTP(*parent, stop);
    markMTP(folder, stop);
    const auto object = this->object(*handle, path, stop);
    if (!object)
        return object;
    m_catalog.record(*object);
    return m_catalog.dated(*object);
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::delete_(const PhonePath& item, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (!capabilities().contains(PhoneCapabilities::delete_))
        return Unexpected(PhoneError::unsupported);
    const auto parent = item.parent();
    if (!parent || parent->isRoot())
        return Unexpected(PhoneError::notFound);
    const auto storage = m_catalog.storage(item);
    const auto reread = [&] {
        if (storage)
            rereadSpace(storage->id, stop);
    };

    if (!m_catalog.isListedByMTP(*parent)) {
        if (const auto entry = m_catalog.entry(item); entry && !entry->isFolder && entry->id >= 0) {
            if (auto deleted = m_driver->delete_(entry->id, stop); !deleted)
                return deleted;
            m_catalog.forget(item);
            reread();
            return {};
        }
    }
    if (!supports(Ops::deleteObject))
        return Unexpected(PhoneError::unsupported);
    const auto handle = resolveHandle(item, stop);
    if (!handle)
        return Unexpected(handle.error());
    const auto twin = m_catalog.entry(*handle);
    const auto deleted = twin && twin->id >= 0 && m_driver->canDeleteOneFile() ? m_driver->delete_(twin->id, stop)
                                                                               : m_transport.deleteObject(*handle, stop);
    if (!deleted)
        return deleted;
    markMTP(*parent, stop);
    m_catalog.forget(item);
    reread();
    return {};
}

}  // namespace qv::phones
