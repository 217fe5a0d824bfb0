#pragma once

#include <map>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "Phones/CameraDriver.h"
#include "PhonesCore/PhoneError.h"

namespace qv::phones {

/// An in-memory phone as a camera driver sees it, for tests and qvctl only: an object store of folders and files
/// on one or more storages, shown both as the camera catalogue (snapshot, download, thumbnail, delete by item id)
/// and as a PTP/MTP responder that decodes every command container and answers with the suite's codec. It records
/// what it is asked and can be scripted (a response code, a lost response, a failing open, a hidden or renewed
/// catalogue, storage space, thumbnails, sizes-only writes).
///
/// One mutex guards all state; every call, a whole PTP command included, runs under it, so commands are carried
/// out one at a time like on a device. A download copies the bytes under the lock and writes its file after
/// releasing it. It calls nothing back. The session is not enforced: everything answers whether it is open or
/// not. Handles grow from 1 and are never reused. Unlike PTP, GetObjectHandles reads parent 0 as the top level.
class FakeCameraDriver final : public CameraDriver {
public:
    using PhoneError = phonescore::PhoneError;

    struct StorageSeed {
        quint32 id = 0;
        QString name;
    };

    struct Object {
        quint32 storage = 0;
        quint32 parent = 0;  ///< 0: the storage's top level
        QString name;
        bool isFolder = false;
        QByteArray data;
        std::optional<qint64> logicalSize;  ///< the size written in sizes-only mode
        /// Reads give `pattern` bytes up to `logicalSize`: a file too large to hold.
        bool patterned = false;
        qint64 size() const { return logicalSize ? *logicalSize : qint64(data.size()); }
    };

    /// The bytes of a patterned file from `offset` on; every byte depends on the offset's high half too, so that
    /// reads on either side of 4 GiB differ.
    static QByteArray pattern(quint64 offset, qsizetype length);
    static void fillPattern(quint64 offset, char* into, qsizetype length);

    /// Everything the driver knows how to answer (17 codes).
    static const QSet<quint16>& allOperations();
    /// `allOperations` without the Android partial and edit extension (13 codes).
    static const QSet<quint16>& withoutAndroidExtension();

    struct Seed {
        QList<StorageSeed> storages;
        /// Folder paths from the top level; missing ancestors are made too.
        QList<QStringList> folders;
        /// File paths from the top level and their contents; missing folders are made.
        QMap<QStringList, QByteArray> files;
        /// Patterned files of a size, made after the files, for sizes no test can hold.
        QMap<QStringList, qint64> patternedFiles;
        QSet<quint16> operations = allOperations();
        bool isMTP = true;
        bool canDeleteOneFile = true;
        bool canAcceptPTPCommands = true;
    };

    /// Seeds the store on the first storage (0 without storages): folders by depth, then files by depth; the
    /// catalogue shows every seeded object in the order of creation.
    explicit FakeCameraDriver(Seed seed);

    // ---- the driver

    Expected<PTPReply, PhoneError> sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData,
                                           std::stop_token stop) override;
    Expected<void, PhoneError> openSession(std::stop_token stop) override;
    void closeSession(std::stop_token stop) override;
    bool isCatalogReady() const override;
    qint64 catalogGeneration() const override;
    bool isCatalogStale() const override;
    QList<CameraItemSnapshot> snapshot(std::stop_token stop) override;
    bool canDeleteOneFile() const override { return m_canDeleteOneFile; }
    bool canAcceptPTPCommands() const override { return m_canAcceptPTPCommands; }
    /// Reads the store, not the catalogue: a file made over PTP downloads too. `notFound` for no such object,
    /// `unknown` when the local file cannot be written.
    Expected<void, PhoneError> download(qint64 item, const QString& folder, const QString& fileName,
                                        std::stop_token stop) override;
    /// The scripted thumbnail of a catalogue file; every call is recorded.
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(qint64 item, int maxPixelSize,
                                                              std::stop_token stop) override;
    /// Removes the object and everything below it from the store and the catalogue.
    Expected<void, PhoneError> delete_(qint64 item, std::stop_token stop) override;

    // ---- scripting (one-shot but `failOpen`)

    /// The next command (of operation `on`, when given) is answered with `code` and nothing is done.
    void failNextPTP(quint16 code, std::optional<quint16> on = std::nullopt);
    /// The next command of `operation` is carried out in full but its response container is lost (empty).
    void loseNextResponse(quint16 operation);
    /// Every open fails with `error` until called with none.
    void failOpen(std::optional<PhoneError> error);
    /// Free space given or, when none, the capacity less the sizes of the storage's objects.
    void setSpace(quint32 storage, quint64 capacity, std::optional<quint64> free = std::nullopt);
    void setThumbnail(const QByteArray& bytes, const QStringList& path);
    /// From now on written bytes are dropped and only the size they reach is kept; there is no way back.
    void keepSizesOnly();
    void hideCatalog();
    /// Reopened: ready and a new generation; else not ready and stale.
    void revealCatalog(bool reopened);
    void becomeReady();
    void catalogDidChange();

    // ---- the store and the records

    std::optional<qint64> size(const QStringList& path) const;
    std::optional<QByteArray> contents(const QStringList& path) const;
    bool exists(const QStringList& path) const;
    /// The object of a handle, none when it is not in the store.
    std::optional<Object> object(quint32 handle) const;

    /// Every operation code received, failed and refused ones included.
    QList<quint16> sentOperations() const;
    int opens() const;
    QSet<quint32> openEdits() const;
    qint64 largestOutData() const;
    int snapshots() const;
    QList<qint64> thumbnailRequests() const;
    quint32 nextHandle() const;

private:
    struct Space {
        quint64 capacity = 0;
        std::optional<quint64> free;
    };
    struct Answer {
        QByteArray data;
        quint16 code = 0;
        QList<quint32> params;
    };

    // All below run with m_mutex held.
    quint32 ensureFolder(const QStringList& path, quint32 storage);
    quint32 addObject(Object object);
    std::optional<quint32> handleAt(const QStringList& path) const;
    QStringList pathOf(quint32 handle) const;
    /// The handle and every handle below it, the handle last.
    QList<quint32> subtree(quint32 handle) const;
    void remove(quint32 handle);
    void store(const QByteArray& bytes, quint32 handle, qint64 offset);
    bool isBelow(quint32 handle, quint32 ancestor) const;
    Answer handle(quint16 operation, const QList<quint32>& params, const QByteArray& outData);
    Answer createObject(const QList<quint32>& params, const QByteArray& outData);
    QByteArray deviceInfoDataset() const;
    QByteArray storageInfoDataset(quint32 storage) const;

    mutable std::mutex m_mutex;
    std::map<quint32, Object> m_objects;  // ascending handles: GetObjectHandles answers in that order
    QList<quint32> m_catalog;
    quint32 m_nextHandle = 1;
    std::optional<quint32> m_pendingSend;
    quint32 m_pendingSize = 0;
    QSet<quint32> m_edits;
    bool m_sizesOnly = false;
    std::optional<quint16> m_failNextCode;
    std::optional<quint16> m_failNextOn;
    std::optional<quint16> m_loseResponseOn;
    std::optional<PhoneError> m_openError;
    bool m_ready = false;
    qint64 m_generation = 0;
    bool m_stale = false;
    bool m_catalogHidden = false;
    QHash<quint32, Space> m_space;
    QHash<quint32, QByteArray> m_thumbnails;

    const QList<StorageSeed> m_storages;
    const QSet<quint16> m_operations;
    const bool m_isMTP;
    const bool m_canDeleteOneFile;
    const bool m_canAcceptPTPCommands;

    QList<quint16> m_sentOperations;
    int m_opens = 0;
    qint64 m_largestOutData = 0;
    int m_snapshots = 0;
    QList<qint64> m_thumbnailRequests;
};

}  // namespace qv::phones
