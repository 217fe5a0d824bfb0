// The USB camera device's catalogue: the first storage's tree read folder by folder, and the device's events
// applied to it.
#include <QSet>

#include "Phones/UsbCameraDeviceCore.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

constexpr int kCatalogMaxDepth = 256;

// Names that cannot be one entry of a folder are left out with what lies below them.
bool catalogNameUsable(const QString& name)
{
    return !name.contains(u'/') && !name.contains(QChar(0)) && name != u"." && name != u"..";
}

bool catalogTopLevel(quint32 parent)
{
    return parent == 0 || parent == phonescore::PTPCodec::rootParent;
}

}  // namespace

CameraDeviceItemPtr UsbCameraDeviceCore::itemOf(quint32 handle, const Codec::ObjectInfo& info) const
{
    if (!catalogNameUsable(info.filename)) {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("objeto %1 do aparelho USB com nome inválido ignorado").arg(handle);
        return {};
    }
    const bool folder = info.isFolder();
    auto item = std::make_shared<CameraDeviceItem>(
        folder ? CameraDeviceItem::Kind::folder : CameraDeviceItem::Kind::file, info.filename);
    if (folder)
        item->contents = QList<CameraDeviceItemPtr>();
    else
        item->size = info.size();
    item->modified = info.modified();
    item->ptpHandle = handle;
    return item;
}

Expected<void, phonescore::PhoneError> UsbCameraDeviceCore::buildCatalogue(std::stop_token stop)
{
    quint32 storage = 0;
    {
        const std::lock_guard lock(m_mutex);
        storage = m_storage;
    }
    QList<CameraDeviceItemPtr> top;
    QHash<quint32, CameraDeviceItemPtr> byHandle;
    qsizetype files = 0;
    struct Pending {
        quint32 handle;
        CameraDeviceItemPtr folder;  // none: the storage's top level
        int depth;
    };
    // Folder by folder from the top level; never the "all objects" listing, which some phones take minutes over.
    QList<Pending> pending{{Codec::rootParent, {}, 0}};
    // At the cap the whole walk ends: no further folder is listed and no further object read.
    const auto full = [&] {
        if (byHandle.size() < m_options.maxItems)
            return false;
        qCWarning(lcPhones).noquote() << QStringLiteral("catálogo USB cortado em %1 itens").arg(m_options.maxItems);
        return true;
    };
    bool cut = false;
    for (qsizetype next = 0; next < pending.size() && !cut; ++next) {
        if ((cut = full()))
            break;
        if (stop.stop_requested())
            return Unexpected(PhoneError::unknown);
        const Pending at = pending[next];
        const auto handles = m_transport.objectHandles(storage, at.handle, stop);
        if (!handles)
            return Unexpected(handles.error());
        for (const quint32 handle : *handles) {
            // A handle met before (a device listing one object under two folders) is taken once.
            if (byHandle.contains(handle) || handle == 0 || handle == Codec::rootParent)
                continue;
            if ((cut = full()))
                break;
            const auto info = m_transport.objectInfo(handle, stop);
            if (!info)
                return Unexpected(info.error());
            CameraDeviceItemPtr item = itemOf(handle, *info);
            if (!item)
                continue;
            item->parent = at.folder;
            if (at.folder)
                at.folder->contents->append(item);
            else
                top.append(item);
            byHandle.insert(handle, item);
            if (item->isFolder()) {
                if (at.depth + 1 < kCatalogMaxDepth)
                    pending.append({handle, item, at.depth + 1});
            } else {
                ++files;
            }
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed || !m_sessionWanted)
            return {};
        m_contents = std::move(top);
        m_byHandle = std::move(byHandle);
        m_complete = true;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("catálogo USB completo: %1 arquivo(s)").arg(files);
    if (const auto d = delegate())
        d->deviceDidBecomeReadyWithCompleteContentCatalog(files);
    return {};
}

bool UsbCameraDeviceCore::dropFromTree(const CameraDeviceItemPtr& item)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_byHandle.constFind(item->ptpHandle);
    if (it == m_byHandle.cend() || *it != item)
        return false;
    if (const auto parent = item->parent.lock())
        parent->contents->removeAll(item);
    else
        m_contents.removeAll(item);
    QList<CameraDeviceItemPtr> below{item};
    for (qsizetype i = 0; i < below.size(); ++i) {
        m_byHandle.remove(below[i]->ptpHandle);
        if (below[i]->contents)
            below.append(*below[i]->contents);
    }
    return true;
}

void UsbCameraDeviceCore::handleEvent(const PTPUsbContainer::Message& event, std::stop_token stop)
{
    using Event = PTPUsbContainer::Event;
    const std::optional<quint32> handle =
        event.params.isEmpty() ? std::nullopt : std::optional<quint32>(event.params.first());
    switch (event.code) {
    case Event::objectAdded:
        if (handle)
            objectAdded(*handle, stop);
        return;
    case Event::objectRemoved:
        if (handle)
            objectRemoved(*handle);
        return;
    case Event::objectInfoChanged:
        if (handle)
            objectChanged(*handle, stop);
        return;
    case Event::storeAdded: {
        bool lifted = false;
        bool reopen = false;
        {
            const std::lock_guard lock(m_mutex);
            lifted = m_restricted;
            reopen = lifted && m_sessionWanted && !m_removed;
            m_restricted = false;
        }
        if (lifted) {
            qCInfo(lcPhones).noquote() << QStringLiteral("aparelho USB liberou o acesso");
            if (const auto d = delegate())
                d->cameraDeviceDidRemoveAccessRestriction();
        }
        if (reopen) {
            // A fresh catalogue of the storage now offered.
            open(
                [](const std::optional<CameraDeviceError>& error) {
                    if (error)
                        qCWarning(lcPhones).noquote()
                            << QStringLiteral("catálogo USB após a liberação falhou: %1")
                                   .arg(phonescore::messageKey(translateCameraDeviceError(*error)));
                },
                stop);
        }
        if (const auto d = delegate())
            d->cameraDeviceDidChangeCapability();
        return;
    }
    case Event::deviceInfoChanged: {
        if (const auto info = m_transport.deviceInfo(stop)) {
            const std::lock_guard lock(m_mutex);
            m_canDelete = info->supports(Codec::Operation::deleteObject);
        }
        if (const auto d = delegate())
            d->cameraDeviceDidChangeCapability();
        return;
    }
    case Event::storeRemoved:
        if (const auto d = delegate())
            d->cameraDeviceDidChangeCapability();
        return;
    default:
        return;
    }
}

void UsbCameraDeviceCore::objectAdded(quint32 handle, std::stop_token stop)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_complete || m_removed || m_byHandle.contains(handle))
            return;
    }
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info)
        return;
    CameraDeviceItemPtr item = itemOf(handle, *info);
    if (!item)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_complete || m_byHandle.contains(handle) || info->storageID != m_storage)
            return;
        if (catalogTopLevel(info->parent)) {
            m_contents.append(item);
        } else {
            const CameraDeviceItemPtr parent = m_byHandle.value(info->parent);
            if (!parent || !parent->isFolder())
                return;
            item->parent = parent;
            parent->contents->append(item);
        }
        m_byHandle.insert(handle, item);
    }
    if (const auto d = delegate())
        d->cameraDeviceDidAddItems({item});
}

void UsbCameraDeviceCore::objectRemoved(quint32 handle)
{
    CameraDeviceItemPtr item;
    {
        const std::lock_guard lock(m_mutex);
        item = m_byHandle.value(handle);
    }
    if (!item || !dropFromTree(item))
        return;
    if (const auto d = delegate())
        d->cameraDeviceDidRemoveItems({item});
}

void UsbCameraDeviceCore::objectChanged(quint32 handle, std::stop_token stop)
{
    CameraDeviceItemPtr item;
    {
        const std::lock_guard lock(m_mutex);
        item = m_byHandle.value(handle);
    }
    if (!item)
        return;
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info)
        return;
    if (!catalogNameUsable(info->filename)) {
        // Renamed to something no folder can hold: it leaves the catalogue.
        objectRemoved(handle);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_byHandle.value(handle) != item)
            return;
        if (!item->isFolder())
            item->size = info->size();
        item->modified = info->modified();
    }
    item->setName(info->filename);
    if (const auto d = delegate())
        d->cameraDeviceDidRenameItems({item});
}

}  // namespace qv::phones
