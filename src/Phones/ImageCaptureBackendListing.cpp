// The image-capture backend's listings: one folder from the catalogue or through MTP, the whole phone from the
// catalogue, and the handles and objects that MTP work needs.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

Expected<QList<phonescore::PhoneObject>, phonescore::PhoneError>
ImageCaptureBackend::list(const PhonePath& folder, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (folder.isRoot())
        return m_catalog.rootListing();
    if (auto refreshed = refreshStaleCatalog(stop); !refreshed)
        return Unexpected(refreshed.error());
    if (!m_catalog.storage(folder))
        return Unexpected(PhoneError::notFound);
    if (m_catalog.isListedByMTP(folder))
        return listByMTP(folder, stop);
    if (m_catalog.isKnownFolder(folder))
        return m_catalog.catalogChildren(folder);
    if (canListByMTP())
        return listByMTP(folder, stop);
    return Unexpected(PhoneError::notFound);
}

Expected<std::optional<QList<phonescore::PhoneObject>>, phonescore::PhoneError>
ImageCaptureBackend::listAll(std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (m_driver->isCatalogStale()) {
        if (!m_isOpen)
            return std::optional<QList<PhoneObject>>();
        if (auto reopened = m_driver->openSession(stop); !reopened)
            return Unexpected(reopened.error());
    }
    if (m_driver->isCatalogReady()) {
        if (!m_catalogLoaded)
            return std::optional<QList<PhoneObject>>();
        if (m_loadedGeneration != m_driver->catalogGeneration())
            reloadCatalog(stop);
    }
    if (m_catalogLoaded)
        return std::optional<QList<PhoneObject>>(m_catalog.allObjects());
    return std::optional<QList<PhoneObject>>(QList<PhoneObject>());
}

Expected<quint32, phonescore::PhoneError> ImageCaptureBackend::resolveHandle(const PhonePath& path,
                                                                             std::stop_token stop)
{
    if (const auto known = m_catalog.handle(path))
        return *known;
    const auto parent = path.parent();
    const auto name = path.name();
    const auto storage = m_catalog.storage(path);
    if (!parent || parent->isRoot() || !name || !storage)
        return Unexpected(PhoneError::notFound);
    const auto parentHandle = resolveHandle(*parent, stop);
    if (!parentHandle)
        return parentHandle;
    const auto children = m_transport.children(storage->id, *parentHandle, stop);
    if (!children)
        return Unexpected(children.error());
    std::optional<quint32> match;
    for (const PTPTransport::Child& child : *children) {
        m_catalog.remember(child.handle, parent->appending(child.info.filename));
        if (child.info.filename == *name)
            match = child.handle;  // of two children of one name the later one wins, as in the handle table
    }
    if (!match)
        return Unexpected(PhoneError::notFound);
    return *match;
}

Expected<QList<phonescore::PhoneObject>, phonescore::PhoneError>
ImageCaptureBackend::listByMTP(const PhonePath& folder, std::stop_token stop)
{
    const auto storage = m_catalog.storage(folder);
    if (!storage)
        return Unexpected(PhoneError::notFound);
    const auto parentHandle = resolveHandle(folder, stop);
    if (!parentHandle)
        return Unexpected(parentHandle.error());
    const auto children = m_transport.children(storage->id, *parentHandle, stop);
    if (!children)
        return Unexpected(children.error());

    QList<PhoneObject> listing;
    listing.reserve(children->size());
    for (const PTPTransport::Child& child : *children) {
        const PhonePath path = folder.appending(child.info.filename);
        m_catalog.remember(child.handle, path);
        const auto twin = m_catalog.entry(child.handle);
        const bool isFolder = child.info.format == Codec::Format::association;
        std::optional<qint64> size;
        if (!isFolder && child.info.compressedSize != sizeNotGiven) {
            size = qint64(child.info.compressedSize);
        } else if (!isFolder && supports(Ops::getObjectPropValue)) {
            if (const auto read = m_transport.objectSize(child.handle, stop))
                size = *read;
        }
        if (!size && twin)
            size = twin->size;
        listing.append(PhoneObject{path, isFolder, size, Codec::decodeDate(child.info.modificationDate),
                                   twin ? twin->created : std::nullopt});
    }
    m_catalog.recordListing(folder, listing);
    for (PhoneObject& object : listing)
        object = m_catalog.dated(std::move(object));
    return listing;
}

Expected<phonescore::PhoneObject, phonescore::PhoneError> ImageCaptureBackend::object(quint32 handle,
                                                                                      const PhonePath& path,
                                                                                      std::stop_token stop)
{
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info)
        return Unexpected(info.error());
    const bool isFolder = info->format == Codec::Format::association;
    std::optional<qint64> size;
    if (!isFolder) {
        if (info->compressedSize != sizeNotGiven) {
            size = qint64(info->compressedSize);
        } else if (supports(Ops::getObjectPropValue)) {
            if (const auto read = m_transport.objectSize(handle, stop))
                size = *read;
        }
    }
    return PhoneObject{path, isFolder, size, Codec::decodeDate(info->modificationDate), std::nullopt};
}

}  // namespace qv::phones
