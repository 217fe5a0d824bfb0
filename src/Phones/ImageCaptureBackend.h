#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include "Phones/CameraDriver.h"
#include "Phones/DeviceCatalog.h"
#include "Phones/DeviceGate.h"
#include "Phones/MTPFolderMemory.h"
#include "Phones/PTPTransport.h"
#include "PhonesCore/PTPCodec.h"
#include "PhonesCore/PhoneBackend.h"
#include "PhonesCore/PhoneKind.h"
#include "PhonesCore/UploadPlan.h"

namespace qv::phones {

/// The phone backend of a plugged phone, over its camera driver: the driver's catalogue answers for the first
/// storage, and on Android phones whose driver passes PTP through, MTP operations answer for everything else
/// (other storages, folders the catalogue does not know, every write). Folders that must be listed through MTP
/// are remembered across connections in the phone's `MTPFolderMemory`.
///
/// Every public operation blocks, runs on the caller's thread (the I/O pool) and holds the device for its whole
/// body through a first-come, first-served `DeviceGate`, so the PTP transactions of two operations never
/// interleave; the state below is touched only while the device is held. `kind`, `capabilities` and
/// `onSpaceChanged` answer from any thread without waiting, each behind its own small lock.
class ImageCaptureBackend final : public phonescore::PhoneBackend {
public:
    using PhoneError = phonescore::PhoneError;
    using PhoneKind = phonescore::PhoneKind;
    using PhoneCapabilities = phonescore::PhoneCapabilities;
    using PhonePath = phonescore::PhonePath;
    using PhoneObject = phonescore::PhoneObject;
    using DeviceInfo = phonescore::PTPCodec::DeviceInfo;
    using Storage = DeviceCatalog::Storage;
    using SpaceHandler = std::function<void(const QList<Storage>& storages)>;
    template <class T>
    using Result = Expected<T, PhoneError>;
    using Ops = phonescore::PTPCodec::Operation;
    using Codec = phonescore::PTPCodec;

    /// The ObjectInfo size that sends the reader to the ObjectSize property.
    static constexpr quint32 sizeNotGiven = 0xFFFFFFFF;

    /// The most one partial read asks for.
    static constexpr quint32 readChunk = 0x800000;
    /// The most of an interrupted upload's tail read back before the object is adopted.
    static constexpr quint32 adoptionCheckLength = 64 * 1024;

    /// Talks to nothing. `temporaryDirectory` holds the staging folders of downloads; without `mtpFolderMemory`
    /// nothing is remembered across connections.
    ImageCaptureBackend(std::shared_ptr<CameraDriver> driver, PhoneKind kind, QString defaultStorageName,
                        QString temporaryDirectory, std::optional<MTPFolderMemory> mtpFolderMemory,
                        phonescore::UploadLimits uploadLimits = phonescore::UploadLimits::standard());
    ~ImageCaptureBackend() override;

    /// The name of the synthetic storage and of storages that name themselves not at all, in the user's language.
    static QString localizedDefaultStorageName();

    /// Whether a name can be written to the phone as one name: not empty, not "." or "..", without "/" and NUL.
    /// The session's name rules ask more; these are what no caller may get past, since the phone would store the
    /// name as given and the catalogue would read it as a path.
    static bool isStorableName(const QString& name);

    /// What the phone may do given what its driver and its DeviceInfo offer, never more than its family allows.
    static PhoneCapabilities capabilities(PhoneKind kind, bool canDeleteOneFile, bool canAcceptPTPCommands,
                                          const std::optional<DeviceInfo>& deviceInfo);

    PhoneKind kind() const { return m_kind; }
    /// The family's set until an open learns better.
    PhoneCapabilities capabilities() const override;
    /// Told the storages at every open and whenever a write changed their space; replaces an earlier handler and
    /// does not call it. Called on the operation's thread with no lock held.
    void onSpaceChanged(SpaceHandler handler);

    /// The driver's error, nothing else: what the phone does not answer is left out.
    Expected<void, PhoneError> open(std::stop_token stop) override;
    void close(std::stop_token stop) override;
    Expected<QList<PhoneObject>, PhoneError> list(const PhonePath& folder, std::stop_token stop) override;
    Expected<std::optional<QList<PhoneObject>>, PhoneError> listAll(std::stop_token stop) override;
    Expected<void, PhoneError> download(const PhonePath& item, const QString& destination,
                                        std::stop_token stop) override;
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath& item, int maxPixelSize,
                                                              std::stop_token stop) override;
    Expected<PhoneObject, PhoneError> upload(const QString& source, const PhonePath& folder, const QString& name,
                                             std::stop_token stop) override;
    Expected<void, PhoneError> delete_(const PhonePath& item, std::stop_token stop) override;
    Expected<PhoneObject, PhoneError> rename(const PhonePath& item, const QString& newName,
                                             std::stop_token stop) override;
    Expected<PhoneObject, PhoneError> move(const PhonePath& item, const PhonePath& folder,
                                           std::stop_token stop) override;
    Expected<PhoneObject, PhoneError> createFolder(const QString& name, const PhonePath& parent,
                                                   std::stop_token stop) override;

    /// Operations waiting for the device now.
    qsizetype waitingOperations() const { return m_gate.waiting(); }

    /// What the backend knows, copied while it holds the device as an operation would.
    struct Inspection {
        bool isOpen = false;
        bool catalogLoaded = false;
        qint64 loadedGeneration = -1;
        bool spaceReadable = false;
        std::optional<DeviceInfo> deviceInfo;
        DeviceCatalog catalog;
        QSet<PhonePath> rememberedMTPFolders;
    };
    Inspection inspect();

private:
    friend class ImageCaptureBackendProbe;  // the tests' way to the internal operations

    struct CapabilityBox {
        mutable std::mutex lock;
        PhoneCapabilities value;
    };
    struct SpaceListenerBox {
        mutable std::mutex lock;
        SpaceHandler handler;
    };

    // ---- session, storages and MTP folders (ImageCaptureBackend.cpp)
    bool supports(quint16 operation) const;
    /// An Android phone with a DeviceInfo that has GetObjectHandles and GetObjectInfo.
    bool canListByMTP() const;
    void reloadCatalog(std::stop_token stop);
    Result<void> refreshStaleCatalog(std::stop_token stop);
    QList<Storage> readStorages(const DeviceInfo& info, std::stop_token stop);
    void rereadSpace(quint32 storage, std::stop_token stop);
    void restoreMTPFolders(std::stop_token stop);
    void markMTP(const PhonePath& folder, std::stop_token stop);
    void tellSpace() const;

    // ---- listing (ImageCaptureBackendListing.cpp)
    Result<quint32> resolveHandle(const PhonePath& path, std::stop_token stop);
    Result<QList<PhoneObject>> listByMTP(const PhonePath& folder, std::stop_token stop);
    Result<PhoneObject> object(quint32 handle, const PhonePath& path, std::stop_token stop);

    // ---- reading (ImageCaptureBackendDownloads.cpp)
    /// The driver writes the file under a fixed name into a fresh private staging folder; the phone's name never
    /// becomes a local one. A file of another size than the entry's is `unknown` and never reaches the destination.
    Result<void> downloadFromCatalog(const DeviceCatalog::Entry& entry, const QString& destination,
                                     std::stop_token stop);
    Result<void> downloadByMTP(quint32 handle, const QString& destination, std::stop_token stop);
    /// One partial read of at most `length` bytes at `offset`, with the operation the phone offers for that range;
    /// `unsupported` when it offers none.
    Result<QByteArray> readPartial(quint32 handle, quint64 offset, quint32 length, std::stop_token stop);
    /// Exactly `length` bytes from the descriptor's current position, else `unknown`.
    static Result<QByteArray> read(int fd, quint32 length);

    // ---- writing (ImageCaptureBackendUploads.cpp)
    Result<void> sendInPieces(int fd, quint32 handle, quint32 first, const QList<phonescore::UploadPiece>& rest,
                              std::stop_token stop);
    Result<void> confirmSize(quint32 handle, qint64 expected, std::stop_token stop);
    void discardPartial(quint32 handle, std::stop_token stop);
    std::optional<QString> actualName(quint32 handle, std::stop_token stop);
    /// Whether the phone's last bytes of the object (up to `adoptionCheckLength`) equal the local file's.
    bool tailMatches(quint32 handle, int fd, qint64 size, std::stop_token stop);
    struct Destination {
        quint32 storage = 0;
        quint32 parentHandle = 0;
        PhonePath folder;
    };
    /// After a failed transfer: adopts the object when the phone holds it whole, else removes what this upload
    /// left; the new object, or `failure`.
    Result<PhoneObject> checkInterruption(PhoneError failure, std::optional<quint32> handle, const Destination& to,
                                          const QString& name, int fd, qint64 size, std::stop_token stop);
    /// Records the uploaded object in the catalogue and rereads the storage's space.
    PhoneObject finishUpload(quint32 handle, const PhonePath& path, qint64 size, quint32 storage,
                             std::stop_token stop);

    const PhoneKind m_kind;
    const std::shared_ptr<CameraDriver> m_driver;
    const PTPTransport m_transport;
    CapabilityBox m_declared;
    const QString m_temporaryDirectory;
    const QString m_defaultStorageName;
    const std::optional<MTPFolderMemory> m_mtpFolderMemory;
    const phonescore::UploadLimits m_uploadLimits;
    SpaceListenerBox m_spaceListener;
    DeviceGate m_gate;

    // Held device only.
    DeviceCatalog m_catalog;
    bool m_catalogLoaded = false;
    qint64 m_loadedGeneration = -1;
    bool m_isOpen = false;
    std::optional<DeviceInfo> m_deviceInfo;
    QSet<PhonePath> m_rememberedMTPFolders;
    bool m_spaceReadable = false;
};

}  // namespace qv::phones
