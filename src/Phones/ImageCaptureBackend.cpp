// The image-capture backend's session: construction, the capability rule, opening and closing, storages and
// their space, catalogue reloads and the folders listed through MTP.
#include "Phones/ImageCaptureBackend.h"

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

std::optional<quint64> storageCapacity(const std::optional<phonescore::PTPCodec::StorageInfo>& info)
{
    return info ? info->knownCapacity() : std::nullopt;
}

std::optional<quint64> storageFree(const std::optional<phonescore::PTPCodec::StorageInfo>& info)
{
    return info ? info->knownFree() : std::nullopt;
}

}  // namespace

ImageCaptureBackend::ImageCaptureBackend(std::shared_ptr<CameraDriver> driver, PhoneKind kind,
                                         QString defaultStorageName, QString temporaryDirectory,
                                         std::optional<MTPFolderMemory> mtpFolderMemory,
                                         phonescore::UploadLimits uploadLimits)
    : m_kind(kind), m_driver(std::move(driver)), m_transport(m_driver),
      m_temporaryDirectory(std::move(temporaryDirectory)), m_defaultStorageName(std::move(defaultStorageName)),
      m_mtpFolderMemory(std::move(mtpFolderMemory)), m_uploadLimits(uploadLimits),
      m_catalog(QList<Storage>(), WallClock::now())
{
    m_declared.value = PhoneCapabilities::of(kind);
}

ImageCaptureBackend::~ImageCaptureBackend() = default;

bool ImageCaptureBackend::isStorableName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QString ImageCaptureBackend::localizedDefaultStorageName()
{
    return L::string(QStringLiteral("phones.storage.default"));
}

ImageCaptureBackend::PhoneCapabilities
ImageCaptureBackend::capabilities(PhoneKind kind, bool canDeleteOneFile, bool canAcceptPTPCommands,
                                  const std::optional<DeviceInfo>& deviceInfo)
{
    PhoneCapabilities result = PhoneCapabilities::list | PhoneCapabilities::download;
    if (canDeleteOneFile)
        result.insert(PhoneCapabilities::delete_);
    if (canAcceptPTPCommands && deviceInfo && deviceInfo->supports(Ops::getStorageIDs)
        && deviceInfo->supports(Ops::getObjectHandles) && deviceInfo->supports(Ops::getObjectInfo)) {
        if (deviceInfo->supports(Ops::sendObjectInfo) && deviceInfo->supports(Ops::sendObject))
            result.insert(PhoneCapabilities::upload);
        if (deviceInfo->supports(Ops::sendObjectInfo))
            result.insert(PhoneCapabilities::createFolder);
        if (deviceInfo->supports(Ops::setObjectPropValue))
            result.insert(PhoneCapabilities::rename);
        if (deviceInfo->supports(Ops::moveObject))
            result.insert(PhoneCapabilities::move);
    }
    return result & PhoneCapabilities::of(kind);
}

ImageCaptureBackend::PhoneCapabilities ImageCaptureBackend::capabilities() const
{
    const std::lock_guard lock(m_declared.lock);
    return m_declared.value;
}

void ImageCaptureBackend::onSpaceChanged(SpaceHandler handler)
{
    SpaceHandler dropped;
    {
        const std::lock_guard lock(m_spaceListener.lock);
        dropped = std::exchange(m_spaceListener.handler, std::move(handler));
    }
    // `dropped` dies here, outside the lock: whatever it holds may take locks of its own.
}

ImageCaptureBackend::Inspection ImageCaptureBackend::inspect()
{
    const DeviceGate::Held held(m_gate);
    return Inspection{m_isOpen,      m_catalogLoaded, m_loadedGeneration,       m_spaceReadable,
                      m_deviceInfo,  m_catalog,       m_rememberedMTPFolders};
}

// ---- opening and closing

Expected<void, phonescore::PhoneError> ImageCaptureBackend::open(std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (auto opened = m_driver->openSession(stop); !opened)
        return opened;

    std::optional<DeviceInfo> info;
    if (m_kind == PhoneKind::android && m_driver->canAcceptPTPCommands()) {
        if (auto read = m_transport.deviceInfo(stop))
            info = std::move(*read);
    }
    QList<Storage> storages;
    if (info && info->supports(Ops::getStorageIDs))
        storages = readStorages(*info, stop);
    if (!storages.isEmpty()) {
        m_spaceReadable = info->supports(Ops::getStorageInfo);
    } else {
        m_spaceReadable = false;
        storages.append(Storage{0, m_defaultStorageName, std::nullopt, std::nullopt});
    }
    m_deviceInfo = std::move(info);
    m_catalog.replaceStorages(std::move(storages));
    tellSpace();
    reloadCatalog(stop);
    m_isOpen = true;
    const PhoneCapabilities declared =
        capabilities(m_kind, m_driver->canDeleteOneFile(), m_driver->canAcceptPTPCommands(), m_deviceInfo);
    {
        const std::lock_guard lock(m_declared.lock);
        m_declared.value = declared;
    }
    restoreMTPFolders(stop);
    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho aberto: %1 armazenamento(s), capacidades %2")
                                      .arg(m_catalog.storages().size())
                                      .arg(declared.signedRawValue());
    return {};
}

void ImageCaptureBackend::close(std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    m_isOpen = false;
    m_driver->closeSession(stop);
}

// ---- storages and space

QList<ImageCaptureBackend::Storage> ImageCaptureBackend::readStorages(const DeviceInfo& info, std::stop_token stop)
{
    const auto ids = m_transport.storageIDs(stop);
    if (!ids)
        return {};
    QList<Storage> result;
    for (qsizetype i = 0; i < ids->size(); ++i) {
        const quint32 id = ids->at(i);
        std::optional<phonescore::PTPCodec::StorageInfo> storageInfo;
        if (info.supports(Ops::getStorageInfo)) {
            if (auto read = m_transport.storageInfo(id, stop))
                storageInfo = std::move(*read);
        }
        const QString number = QString::number(i + 1);
        QString name;
        if (storageInfo)
            name = !storageInfo->storageDescription.isEmpty() ? storageInfo->storageDescription
                                                                : storageInfo->volumeLabel;
        if (name.isEmpty())
            name = i == 0 ? m_defaultStorageName : m_defaultStorageName + u' ' + number;
        const auto taken = [&result](const QString& candidate) {
            return std::any_of(result.cbegin(), result.cend(), [&](const Storage& s) { return s.name == candidate; });
        };
        while (taken(name))
            name += u' ' + number;
        result.append(Storage{id, name, storageCapacity(storageInfo), storageFree(storageInfo)});
    }
    return result;
}

void ImageCaptureBackend::rereadSpace(quint32 storage, std::stop_token stop)
{
    if (!m_spaceReadable || m_kind != PhoneKind::android || !m_driver->canAcceptPTPCommands())
        return;
    const auto info = m_transport.storageInfo(storage, stop);
    if (!info)
        return;
    const QList<Storage> before = m_catalog.storages();
    m_catalog.updateSpace(storage, info->knownCapacity(), info->knownFree());
    if (m_catalog.storages() != before)
        tellSpace();
}

void ImageCaptureBackend::tellSpace() const
{
    SpaceHandler handler;
    {
        const std::lock_guard lock(m_spaceListener.lock);
        handler = m_spaceListener.handler;
    }
    if (handler)
        handler(m_catalog.storages());
}

// ---- the catalogue

void ImageCaptureBackend::reloadCatalog(std::stop_token stop)
{
    const qint64 generation = m_driver->catalogGeneration();
    const QList<CameraItemSnapshot> snapshot = m_driver->snapshot(stop);
    m_catalog.load(snapshot, WallClock::now());
    m_loadedGeneration = generation;
    m_catalogLoaded = true;
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::refreshStaleCatalog(std::stop_token stop)
{
    if (m_isOpen && m_driver->isCatalogStale()) {
        if (auto reopened = m_driver->openSession(stop); !reopened)
            return reopened;
    }
    if (m_driver->isCatalogReady() && m_catalogLoaded && m_loadedGeneration != m_driver->catalogGeneration())
        reloadCatalog(stop);
    return {};
}

// ---- folders listed through MTP

bool ImageCaptureBackend::supports(quint16 operation) const
{
    return m_deviceInfo && m_deviceInfo->supports(operation);
}

bool ImageCaptureBackend::canListByMTP() const
{
    return m_kind == PhoneKind::android && supports(Ops::getObjectHandles) && supports(Ops::getObjectInfo);
}

void ImageCaptureBackend::markMTP(const PhonePath& folder, std::stop_token stop)
{
    const bool covered = m_catalog.isListedByMTP(folder);
    m_catalog.markListedByMTP(folder);
    if (folder.isRoot())
        return;
    if (!covered && canListByMTP())
        (void)listByMTP(folder, stop);  // the listing is a courtesy; the mark alone is what counts
    if (m_mtpFolderMemory && !m_rememberedMTPFolders.contains(folder)) {
        m_rememberedMTPFolders.insert(folder);
        (void)m_mtpFolderMemory->save(m_rememberedMTPFolders);  // a failure is logged by the memory
    }
}

void ImageCaptureBackend::restoreMTPFolders(std::stop_token stop)
{
    if (!canListByMTP() || !m_mtpFolderMemory)
        return;
    QSet<PhonePath> restored;
    for (const PhonePath& path : m_mtpFolderMemory->folders()) {
        if (path.isRoot() || !m_catalog.storage(path))
            continue;
        m_catalog.markListedByMTP(path);
        if (listByMTP(path, stop))
            restored.insert(path);
    }
    m_rememberedMTPFolders = restored;
    (void)m_mtpFolderMemory->save(m_rememberedMTPFolders);
}

}  // namespace qv::phones
