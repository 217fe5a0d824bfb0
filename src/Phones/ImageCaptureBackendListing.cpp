// The image-capture backend's listings: one folder from the catalogue or through MTP, the whole phone from the
// catalogue, and the handles and objects that MTP work needs.
#include "Phones/ImageCaptureBackend.h"

namespace qv::phones {

namespace {

// The paths of a folder's children. Of children whose names are one name here, the one of the lowest handle keeps
// the plain path and every other one is marked with its handle, so that each stays an object of its own.
QList<phonescore::PhonePath> listedChildPaths(const phonescore::PhonePath& folder,
                                              const QList<PTPTransport::Child>& children)
{
    QHash<phonescore::PhonePath, quint32> lowest;
    QList<phonescore::PhonePath> paths;
    paths.reserve(children.size());
    for (const PTPTransport::Child& child : children) {
        paths.append(folder.appending(child.info.filename));
        const auto it = lowest.find(paths.last());
        if (it == lowest.end())
            lowest.insert(paths.last(), child.handle);
        else
            *it = std::min(*it, child.handle);
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (lowest.value(paths[i]) != children[i].handle)
            paths[i] = folder.appending(children[i].info.filename, children[i].handle);
    }
    return paths;
}

}  // namespace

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
    const QList<PhonePath> paths = listedChildPaths(*parent, *children);
    for (qsizetype i = 0; i < children->size(); ++i) {
        m_catalog.remember(children->at(i).handle, paths[i]);
        if (paths[i] == path)
            match = children->at(i).handle;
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
    const QList<PhonePath> paths = listedChildPaths(folder, *children);
    for (qsizetype i = 0; i < children->size(); ++i) {
        const PTPTransport::Child& child = children->at(i);
        const PhonePath& path = paths[i];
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
